#include "platform/ThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace {

// One parallelFor call. The calling thread and pool helpers claim indices from
// `next` until none are left. Helpers hold it by shared_ptr because one may
// be picked up after the call has returned; it then finds nothing to claim
// and never touches `body`, which lives on the caller's stack.
struct Loop {
    Loop(std::size_t count, const std::function<void(std::size_t)>& body)
        : count(count), body(&body) {}

    const std::size_t count;
    const std::function<void(std::size_t)>* const body;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};

    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t finished = 0;       // guarded by mutex
    std::exception_ptr firstError;  // guarded by mutex

    // After a failure the iterations not yet begun are skipped, but still
    // counted, so that the caller's wait ends.
    void work() {
        for (;;) {
            std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            std::exception_ptr error;
            if (!failed.load()) {
                try {
                    (*body)(i);
                } catch (...) {
                    error = std::current_exception();
                }
            }
            finish(error);
        }
    }

    void finish(const std::exception_ptr& error) {
        std::lock_guard lock(mutex);
        if (error && !firstError) {
            firstError = error;
            failed = true;
        }
        if (++finished == count) allDone.notify_all();
    }

    // Hands the first error over to the caller, so that it is also released
    // there and not by a helper dropping the last hold on the loop.
    std::exception_ptr waitForAll() {
        std::unique_lock lock(mutex);
        allDone.wait(lock, [this] { return finished == count; });
        return std::move(firstError);
    }
};

// Threads kept for the many small loops of a scan. They grow on demand up to
// the largest number of helpers ever asked for and then stay. Nested loops
// cannot deadlock: the caller always works on its own loop, so a loop
// finishes even when every pool thread is busy elsewhere.
class Pool {
public:
    // Never destroyed: its threads may still sleep on its members while the
    // process exits.
    static Pool& instance() {
        static Pool* pool = new Pool;
        return *pool;
    }

    void help(const std::shared_ptr<Loop>& loop, std::size_t helpers) {
        {
            std::lock_guard lock(mutex_);
            grow(helpers);
            for (std::size_t k = 0; k < helpers; ++k) queue_.push_back(loop);
        }
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Loop>> queue_;
    std::size_t threads_ = 0;

    // Too few threads only costs speed: the caller does the rest itself.
    void grow(std::size_t wanted) {
        while (threads_ < wanted) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                return;
            }
            ++threads_;
        }
    }

    void serve() {
        for (;;) {
            std::shared_ptr<Loop> loop;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                loop = std::move(queue_.front());
                queue_.pop_front();
            }
            loop->work();
        }
    }
};

}  // namespace

unsigned hardwareThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int allowed = CPU_COUNT(&set);
        if (allowed > 0) return static_cast<unsigned>(allowed);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, unsigned workers) {
    if (count == 0) return;
    std::size_t threads = workers == 0 ? hardwareThreads() : workers;
    std::size_t helpers = std::min(threads, count) - 1;
    if (helpers == 0) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    auto loop = std::make_shared<Loop>(count, body);
    Pool::instance().help(loop, helpers);
    loop->work();
    if (auto error = loop->waitForAll()) std::rethrow_exception(error);
}

}  // namespace platform
