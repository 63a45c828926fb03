/*
 * Each guard here copies what is installed at that moment, changes a few fields of the copy and
 * hands it to its scoped_ member, which holds it for the guard's life. Because the copy starts
 * from the current state, a guard made inside another keeps the outer one's other changes.
 */
#include "testing/Seams.h"

namespace testing_support {
namespace {

template <class Change>
platform::Services changed(Change change) {
    platform::Services services = platform::inPlace();
    change(services);
    return services;
}

template <class T>
std::shared_ptr<T> unowned(T& object) {
    // The empty deleter leaves the object to its real owner, so it must outlive every copy of this
    // pointer.
    return std::shared_ptr<T>(&object, [](T*) {});
}

}  // namespace

platform::Environment changedEnvironment(const std::function<void(platform::Environment&)>& change) {
    platform::Environment e = platform::environment();
    change(e);
    return e;
}

ScopedDefaults::ScopedDefaults(platform::Defaults& defaults)
    : scoped_(changed([&](platform::Services& s) { s.defaults = unowned(defaults); })) {}

ScopedSandbox::ScopedSandbox(const std::string& home, const std::string& support,
                             std::shared_ptr<platform::Trasher> trash)
    : scoped_(changed([&](platform::Services& s) {
          s.environment.home = home;
          // Derived from the new home: "/tmp/h" gives "/tmp/h/.cache".
          s.environment.cacheHome = home + "/.cache";
          s.environment.supportFolder = support;
          // Moving out of the captured parameter is fine because changed() calls the lambda once,
          // before the constructor ends.
          s.trash = std::move(trash);
          // A store of the sandbox's own: what one test wrote (bytes freed,
          // the last destination) never greets the next in the same process.
          s.defaults = std::make_shared<platform::Defaults>("com.ostrel.zoru", support + "/Defaults");
      })) {}

ScopedSupportFolder::ScopedSupportFolder(const std::string& folder)
    : scoped_(changedEnvironment([&](platform::Environment& e) { e.supportFolder = folder; })) {}

ScopedHomePath::ScopedHomePath(const std::string& home)
    : scoped_(changedEnvironment([&](platform::Environment& e) { e.home = home; })) {}

}  // namespace testing_support
