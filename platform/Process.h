#pragma once
// Child processes: an argument vector, never a shell string. Every wait is
// bounded when a time-out is given: the child gets SIGTERM, then SIGKILL after
// a short grace, so a hung program can never hang the caller. Each child leads
// its own process group, and the signals go to the whole group, so programs it
// started end with it. Children inherit no descriptors but their three pipes,
// and get SIGPIPE back at its default. A stop asked for through the request's
// token ends a running child the same way as a time-out.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Hands a child one piece of its standard input (ProcessRequest::inputStream).
using InputWriter = std::function<bool(std::string_view bytes)>;

struct ProcessRequest {
    std::string executable;               // absolute path, or a name looked up on PATH
    std::vector<std::string> arguments;   // without argv[0]
    std::optional<std::string> workingDirectory;
    // Variables set (or replaced) on top of the inherited environment.
    std::map<std::string, std::string> environment;
    // Variables removed from the inherited environment.
    std::vector<std::string> unsetEnvironment;
    bool clearEnvironment = false;        // start from an empty environment instead
    std::string input;                    // written to the child's stdin, then closed
    std::chrono::milliseconds timeout{0}; // 0: no time-out
    bool captureError = true;             // false: stderr is drained and dropped
    // Standard input read from this file instead of `input`. When it cannot
    // be opened nothing runs and ProcessOutput::inputUnreadable is set.
    std::optional<std::string> inputFile;
    // The child shares our standard input (instead of `input`) or our
    // standard error (instead of captureError).
    bool shareInput = false;
    bool shareError = false;
    // false: the child stays in our process group, so a terminal's Ctrl+C
    // reaches it as it reaches us and it may read the terminal; a time-out
    // then signals the child alone, not what it started.
    bool ownProcessGroup = true;
    // When set, and the child reads neither a file nor our own input, its
    // standard input is made while it runs instead of taken from `input`: the
    // function is called once the child has started, on the calling thread,
    // with a writer that hands the child one piece and returns once the child
    // has taken all of it. Meanwhile its output and error are read as usual
    // (and handed to onOutput and onError), so a child that writes much
    // before it reads on stalls neither side. The writer takes nothing and
    // returns false once the child can take no more: it closed its input or
    // ended (ProcessOutput::inputCut), ran past its time-out, or a stop was
    // asked; the function should then return. Its own result says whether it
    // wrote all it meant to: false ends a child still running as a stop does
    // (stopped is set), so that no half-made input can pass for a whole one.
    // The input is closed when it returns. Only runProcess uses it.
    std::function<bool(const InputWriter& write)> inputStream;
    // When set, standard output is handed over in chunks as it arrives and not
    // kept in ProcessOutput::output, so a long answer never has to fit in
    // memory. Runs on the calling thread. In a pipeline only the second's counts.
    std::function<void(std::string_view chunk)> onOutput;
    // The same for standard error (when captured): its chunks are handed over
    // as they arrive, on the calling thread, and not kept in
    // ProcessOutput::error. Read to its end before the run returns.
    std::function<void(std::string_view chunk)> onError;
    // Asked while the child runs, the child ends as at a time-out (SIGTERM,
    // SIGKILL after the grace) and ProcessOutput::stopped is set; asked
    // before, nothing starts. In a pipeline either request's stop ends both.
    std::stop_token stop;
};

struct ProcessOutput {
    int status = -1;        // exit status; -1 when the program did not start or was killed
    int signal = 0;         // the signal that ended the child, 0 when it exited
    bool timedOut = false;
    bool stopped = false;   // ended (or never started) because stop was asked
    bool inputUnreadable = false;  // the request's inputFile could not be opened
    // The child stopped reading its piped input (closed it, or ended) before
    // all of it was written.
    bool inputCut = false;
    // Why the program did not start (an errno value: ENOENT when it was not
    // found, EACCES, ENOEXEC, ...); 0 when it started.
    int startError = 0;
    std::string output;     // standard output, untouched
    std::string error;      // standard error (empty unless captured)

    bool succeeded() const { return status == 0 && !timedOut && !stopped; }
};

// Runs one child to its end (or time-out).
ProcessOutput runProcess(const ProcessRequest& request);

// Runs `first | second`: the first child's stdout feeds the second's stdin
// (so `second.input` is not used). The returned output is the second's;
// `first` status lands in *firstStatus. `error` holds the first's captured
// standard error followed by the second's, and `timedOut` is set when either
// child ran past its time-out: a cut-off first child leaves the second a short
// input that must not pass for success; `stopped` likewise. Nothing runs
// when either program is missing.
ProcessOutput runPipeline(const ProcessRequest& first, const ProcessRequest& second,
                          int* firstStatus = nullptr);

// Starts a program and leaves it running (a browser opened on a page): its
// standard input, output and error are /dev/null, and the request's
// executable, arguments, working folder, environment and process group are
// used as runProcess uses them; its input, time-out and output settings are
// not. Returns at once, whether the program started; it is never waited for
// here, yet never left a zombie once it ends.
bool startDetached(const ProcessRequest& request);

// The executable to run: `preferred` when it exists and is executable, else
// `name` found on PATH; nothing when neither is there. The search uses our own
// PATH (not a request's environment) and skips empty and relative entries, so
// the current folder never decides which program runs. A name with a slash is
// taken as it is.
std::optional<std::string> findExecutable(const std::string& name,
                                          const std::string& preferred = {});

// The seam for outside programs: production code takes a ProcessRunner so that
// tests can put a recording fake in its place.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessOutput run(const ProcessRequest& request) = 0;
    virtual ProcessOutput pipe(const ProcessRequest& first, const ProcessRequest& second) = 0;
};

// The process-wide real runner.
ProcessRunner& systemRunner();

// Ignores SIGPIPE for the process, so a child that closes its stdin early
// gives a write error rather than killing us. Called once at start; runProcess
// calls it too.
void ignoreBrokenPipes();

}  // namespace platform
