/*
 * Streams a file's contents to or from a signed address, with one http::perform call per transfer.
 * Both uploads turn the JSON description into a request through requestFor and then share send;
 * the path form opens and measures its file in between. A download writes through a stdio stream
 * laid over a Sink, which remembers why a write failed. In both directions the local file's state
 * is judged before the outcome of the exchange, because a broken file can look like a network
 * failure.
 */
#include "platform/SignedTransfer.h"

#include "platform/FileErrors.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::transfer {

namespace {

using nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

// An HTTP token (a method or a header name): letters, digits and a few marks.
bool isToken(std::string_view text) {
    constexpr std::string_view marks = "!#$%&'*+-.^_`|~";
    if (text.empty()) return false;
    for (char c : text) {
        // isalnum is undefined for negative values, which a plain char above 0x7F can be, hence
        // the cast.
        if (!std::isalnum(static_cast<unsigned char>(c)) && marks.find(c) == std::string_view::npos) return false;
    }
    return true;
}

bool isHeaderValue(std::string_view text) {
    // The length 3 is given because a view built from the bare literal would end at its NUL and
    // let NUL bytes through.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Every pair of "headers" when all values are strings; none at all when one
// is not. Nothing when a pair could smuggle a second header or request in:
// the upload is refused rather than sent with a header missing.
std::optional<Headers> headersOf(const json& target) {
    Headers headers;
    auto listed = target.find("headers");
    if (listed == target.end() || !listed->is_object()) return headers;
    for (const auto& [name, value] : listed->items()) {
        // This is decided before any name or value is checked: {"Bad Name": "x", "n": 1} yields no
        // headers at all, not a refusal.
        if (!value.is_string()) return Headers{};
        headers.emplace_back(name, value.get<std::string>());
    }
    for (const auto& [name, value] : headers) {
        if (!isToken(name) || !isHeaderValue(value)) return std::nullopt;
    }
    return headers;
}

// The request an upload description asks for, without its body; the
// caller's refusal when it is none to send.
std::variant<http::Request, Error> requestFor(const json& target, const Words& words) {
    const json* url = nullptr;
    if (target.is_object()) {
        if (auto found = target.find("url"); found != target.end() && found->is_string()) url = &*found;
    }
    // Past this point the target is known to be an object, which the lookups of "method" and
    // "headers" rely on.
    if (!url) return words.unusable(http::AddressCheck::invalid);
    http::Request request;
    request.url = url->get<std::string>();
    // The address is judged before method and headers, so its own reason (insecure, say) is the
    // one reported when several things are wrong.
    if (auto check = http::checkAddress(request.url); check != http::AddressCheck::ok) return words.unusable(check);
    auto method = target.find("method");
    // A method that is there but not a string counts as absent and becomes PUT; an empty string is
    // kept and then refused by isToken.
    request.method = method != target.end() && method->is_string() ? method->get<std::string>() : "PUT";
    auto headers = headersOf(target);
    if (!headers || !isToken(request.method)) return words.unusable(http::AddressCheck::invalid);
    request.headers = std::move(*headers);
    return request;
}

// The stream is borrowed: it has to stay open until this returns, and closing it is left to the
// caller.
Status send(http::Request request, std::FILE* source, std::uint64_t size, const std::function<Error()>& unreadable,
            const Words& words, Exchange exchange) {
    request.uploadFrom = source;
    request.uploadSize = size;
    request.downloadLimit = maxUploadAnswerBytes;
    request.idle = exchange.idle;
    request.stop = std::move(exchange.stop);
    request.quietAfter = exchange.quietAfter;
    request.onQuiet = std::move(exchange.onQuiet);

    auto outcome = http::perform(request);
    // Comes before the outcome, since a body cut short by a read error may end as no answer or as
    // a refusal, and neither names the real cause.
    if (std::ferror(source)) return unreadable();
    if (auto* noAnswer = std::get_if<http::NoAnswer>(&outcome)) {
        if (noAnswer->stopped) return stoppedError();
        return words.noAnswer(*noAnswer);
    }
    // Exactly 200 counts as done; 201 or 204 is reported as unfinished too.
    if (std::get<http::Response>(outcome).status != 200) return words.unfinished();
    return {};
}

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

Status upload(std::FILE* source, std::uint64_t size, const json& target, const Words& words, Exchange exchange) {
    auto request = requestFor(target, words);
    if (auto* refused = std::get_if<Error>(&request)) return *refused;
    // Nothing here rewinds or closes the stream; both are the caller's business.
    return send(std::get<http::Request>(std::move(request)), source, size, words.unreadable, words,
                std::move(exchange));
}

Status upload(const std::string& file, const json& target, const Words& words, Exchange exchange) {
    // The description is checked before the file is opened, so a refused one is reported even when
    // the file is missing as well.
    auto request = requestFor(target, words);
    if (auto* refused = std::get_if<Error>(&request)) return *refused;
    File source(std::fopen(file.c_str(), "rbe"));
    if (!source) return fileError(FileStep::read, file, errno);
    // The size is taken from the open descriptor, not the path, so it belongs to the very file
    // being sent even if the path is replaced meanwhile.
    struct stat info {};
    if (::fstat(::fileno(source.get()), &info) != 0) return fileError(FileStep::read, file, errno);
    return send(std::get<http::Request>(std::move(request)), source.get(), static_cast<std::uint64_t>(info.st_size),
                [&file] { return fileError(FileStep::read, file, EIO); }, words, std::move(exchange));
}

namespace {

// The file a download writes to, keeping the reason of the first write or
// close that failed: by the time the transfer ends, errno says nothing of it,
// and a full disk must be told as one.
struct Sink {
    int fd = -1;
    int error = 0;

    // The write hook of fopencookie: it must report failure as 0, not as a negative number. A
    // short write is continued: of 8192 bytes with 5000 taken, the next round offers the last 3192
    // from offset 5000.
    static ssize_t write(void* cookie, const char* data, std::size_t size) {
        auto* sink = static_cast<Sink*>(cookie);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t wrote = ::write(sink->fd, data + done, size - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                // A write of 0 bytes sets no errno, so it is recorded as a full disk.
                if (!sink->error) sink->error = wrote < 0 ? errno : ENOSPC;
                return 0;
            }
            done += std::size_t(wrote);
        }
        return ssize_t(done);
    }
    // Runs inside fclose, after the stream has flushed its buffer through write, so an earlier
    // write error is kept over one from closing.
    static int close(void* cookie) {
        auto* sink = static_cast<Sink*>(cookie);
        const int closed = ::close(sink->fd);
        if (closed != 0 && !sink->error) sink->error = errno;
        return closed;
    }
};

}  // namespace

Result<std::string> download(std::string_view address, std::string path, std::uint64_t limit, const Words& words,
                             Exchange exchange) {
    if (auto check = http::checkAddress(address); check != http::AddressCheck::ok) return words.unusable(check);
    // O_EXCL makes an existing path, a symbolic link included, an error. That return removes
    // nothing, because the file there is not ours.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fileError(FileStep::create, path, errno);
    // Declared before the stream, so that it is destroyed after it: closing the stream still calls
    // into the sink.
    Sink sink{fd, 0};
    File file(::fopencookie(&sink, "wb", cookie_io_functions_t{nullptr, &Sink::write, nullptr, &Sink::close}));
    if (!file) {
        // Saved first because close and unlink may change errno. Without a stream nothing else
        // owns the descriptor, so it is closed by hand.
        int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return fileError(FileStep::create, path, err);
    }

    http::Request request;
    request.url = std::string(address);
    request.downloadTo = file.get();
    request.downloadLimit = limit;
    request.idle = exchange.idle;
    request.stop = std::move(exchange.stop);
    request.quietAfter = exchange.quietAfter;
    request.onQuiet = std::move(exchange.onQuiet);
    auto outcome = http::perform(request);
    // The error flag has to be read while the stream still exists. The release in the next line
    // keeps the unique_ptr from closing it a second time.
    const bool writeFailed = std::ferror(file.get()) != 0;
    const bool closeFailed = std::fclose(file.release()) != 0;

    auto fail = [&path](Error error) -> Result<std::string> {
        ::unlink(path.c_str());
        return error;
    };
    // A failed write can itself end the exchange, so it is told ahead of any network reason. EIO
    // stands in when the stream failed but the sink recorded nothing.
    if (writeFailed || closeFailed) return fail(fileError(FileStep::write, path, sink.error ? sink.error : EIO));
    if (auto* noAnswer = std::get_if<http::NoAnswer>(&outcome)) {
        if (noAnswer->stopped) return fail(stoppedError());
        return fail(words.noAnswer(*noAnswer));
    }
    if (std::get<http::Response>(outcome).status != 200) return fail(words.unfinished());
    return path;
}

}  // namespace platform::transfer
