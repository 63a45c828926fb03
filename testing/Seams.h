#pragma once
// Test variants of the installed services: the current bundle with one
// service or place replaced for the life of the object, the rest shared.

#include "platform/Services.h"

#include <functional>
#include <memory>
#include <string>

namespace testing_support {

// The services' defaults store is `defaults`, which must outlive the object.
class ScopedDefaults {
public:
    explicit ScopedDefaults(platform::Defaults& defaults);

private:
    platform::ScopedServices scoped_;
};

// The installed environment with its support folder at `folder` (as demo
// mode moves it), everything else as it was.
class ScopedSupportFolder {
public:
    explicit ScopedSupportFolder(const std::string& folder);

private:
    platform::ScopedEnvironment scoped_;
};

// The installed environment with its home at `home` and nothing else changed.
class ScopedHomePath {
public:
    explicit ScopedHomePath(const std::string& home);

private:
    platform::ScopedEnvironment scoped_;
};

// A sandbox as demo mode makes one, for the life of the object: the
// installed bundle with its home (and the cache folder below it) and support
// folder moved and `trash` as its trash; the defaults and secrets stay.
class ScopedSandbox {
public:
    ScopedSandbox(const std::string& home, const std::string& support, std::shared_ptr<platform::Trasher> trash);

private:
    platform::ScopedServices scoped_;
};

// The installed environment with `change` applied to a copy of it.
platform::Environment changedEnvironment(const std::function<void(platform::Environment&)>& change);

}  // namespace testing_support
