#pragma once
// One value of a kind installed for the whole process (the environment, the
// services bundle): set at start, replaced only by scoped guards, read from
// any thread without a lock. Every value ever installed stays alive, so a
// reference handed out never dangles; there are only a handful per run.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

template <class T>
class Installed {
public:
    // The value in place, made with `make` when there is none yet.
    const T& get(const std::function<T()>& make) {
        if (const T* now = current_.load()) return *now;
        std::lock_guard lock(mutex_);
        if (!held_) keep(std::make_shared<const T>(make()));
        return *held_;
    }

    // The value in place as a guard keeps it to put back (null before any).
    std::shared_ptr<const T> held() {
        std::lock_guard lock(mutex_);
        return held_;
    }

    void put(std::shared_ptr<const T> value) {
        std::lock_guard lock(mutex_);
        keep(std::move(value));
    }

private:
    void keep(std::shared_ptr<const T> value) {
        current_.store(value.get());
        kept_.push_back(value);
        held_ = std::move(value);
    }

    std::mutex mutex_;
    std::shared_ptr<const T> held_;
    std::vector<std::shared_ptr<const T>> kept_;
    std::atomic<const T*> current_{nullptr};
};

}  // namespace platform
