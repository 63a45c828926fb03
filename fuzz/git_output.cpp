// What git prints, read by the git check and the worktree list: every git
// question is answered with the input.
#include "FuzzSupport.h"

#include "platform/Ids.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "projects/GitCheck.h"
#include "projects/Worktrees.h"

namespace {

// Stands in for running processes: the request is ignored, and the answer comes back as output
// with exit status 0. A pipe gives the same single answer.
class Answering final : public platform::ProcessRunner {
public:
    std::string answer;
    platform::ProcessOutput run(const platform::ProcessRequest&) override {
        platform::ProcessOutput out;
        out.status = 0;
        out.output = answer;
        return out;
    }
    platform::ProcessOutput pipe(const platform::ProcessRequest& first, const platform::ProcessRequest&) override {
        return run(first);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Answering git;
    // Installed once and kept for the whole run. It is declared after `git`, so it is destroyed
    // first and never outlives the runner it points to.
    static platform::ScopedServices seam([] {
        platform::Services services = platform::inPlace();
        // The empty deleter keeps the shared pointer from freeing a static object.
        services.processes = std::shared_ptr<platform::ProcessRunner>(&git, [](platform::ProcessRunner*) {});
        return services;
    }());
    // Replaced before each round of questions, as the installed services keep pointing at this one
    // runner.
    git.answer = std::string(fuzz::text(data, size));
    (void)GitCheck::report(fuzz::scratch(), platform::Clock::now());
    (void)Worktrees::listed(fuzz::scratch());
    (void)GitCheck::displayRemote(git.answer);
    return 0;
}
