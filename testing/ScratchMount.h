#pragma once
// A second file system for tests that need an item on another mount than
// home: a tmpfs mounted on a folder of the test's own, inside a mount
// namespace private to this test process, so nothing outside the test's
// folders is written and the mount goes away with the process however it ends.

#include <optional>
#include <string>

namespace testing_support {

// A fresh tmpfs (top folder mode 0755, owned by this user) mounted on the
// existing folder `folder` for the life of the object. Needs root, or
// unprivileged user namespaces; only the calling thread sees the mount.
class ScratchMount {
public:
    // `size` as tmpfs reads it ("64m", "16k"): a small one makes a full disk.
    explicit ScratchMount(std::string folder, const std::string& size = "64m");
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return !refused_; }
    // Why the mount could not be made.
    const std::string& refused() const { return *refused_; }

private:
    std::string folder_;
    std::optional<std::string> refused_;
};

}  // namespace testing_support
