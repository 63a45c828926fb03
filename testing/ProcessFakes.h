#pragma once
// The two stand-ins tests put where a ProcessRunner goes: one that records
// every request and answers it (with one fixed output, or by running it), and
// one that plays a script (and runs for real what the script leaves); and a
// gate a script can hold runs at until the test releases them.

#include "platform/Process.h"
#include "platform/Services.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace testing_support {

// Records each request in the order it came (a pipe as its two halves), from
// any thread. Each request gets `answer` (left as it is: a program that did
// not start) or, made with RecordingRunner::forReal, runs for real.
class RecordingRunner final : public platform::ProcessRunner {
public:
    struct ForReal {};
    static constexpr ForReal forReal{};

    RecordingRunner() = default;
    explicit RecordingRunner(platform::ProcessOutput fixed) : answer(std::move(fixed)) {}
    explicit RecordingRunner(ForReal) : real_(true) {}

    platform::ProcessOutput answer;  // set before the runner is used

    platform::ProcessOutput run(const platform::ProcessRequest& request) override {
        note(request);
        return real_ ? platform::systemRunner().run(request) : answer;
    }
    platform::ProcessOutput pipe(const platform::ProcessRequest& first,
                                 const platform::ProcessRequest& second) override {
        note(first);
        note(second);
        return real_ ? platform::systemRunner().pipe(first, second) : answer;
    }

    std::vector<platform::ProcessRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    void note(const platform::ProcessRequest& request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }

    mutable std::mutex mutex_;
    std::vector<platform::ProcessRequest> requests_;
    bool real_ = false;
};

// Answers each request through the script, and each pipe through the pipe
// script when there is one; whatever a script leaves (returns nothing for),
// and every pipe without a pipe script, runs for real.
class ScriptedRunner final : public platform::ProcessRunner {
public:
    using Script = std::function<std::optional<platform::ProcessOutput>(const platform::ProcessRequest&)>;
    using PipeScript = std::function<std::optional<platform::ProcessOutput>(const platform::ProcessRequest& first,
                                                                            const platform::ProcessRequest& second)>;
    explicit ScriptedRunner(Script script, PipeScript pipes = nullptr)
        : script_(std::move(script)), pipes_(std::move(pipes)) {}

    platform::ProcessOutput run(const platform::ProcessRequest& request) override {
        if (script_)
            if (auto scripted = script_(request)) return *std::move(scripted);
        return platform::systemRunner().run(request);
    }
    platform::ProcessOutput pipe(const platform::ProcessRequest& first,
                                 const platform::ProcessRequest& second) override {
        if (pipes_)
            if (auto scripted = pipes_(first, second)) return *std::move(scripted);
        return platform::systemRunner().pipe(first, second);
    }

private:
    Script script_;
    PipeScript pipes_;
};

// Holds every run that passes it until the test releases it, as a slow disk
// or a slow vault would, so that the test can act meanwhile. From any thread.
class RunGate {
public:
    // Waits here until release(); a run that comes after release() passes.
    void pass() {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    // Whether a run reached the gate within `limit`.
    bool waitUntilHeld(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return held_ > 0; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool released_ = false;
};

// The bundle in place now with `runner` starting every child (git's and every
// other), to put in place with a platform::ScopedServices. The runner must
// outlive the guard.
inline platform::Services withRunner(platform::ProcessRunner& runner) {
    platform::Services services = platform::inPlace();
    services.processes = std::shared_ptr<platform::ProcessRunner>(&runner, [](platform::ProcessRunner*) {});
    return services;
}

}  // namespace testing_support
