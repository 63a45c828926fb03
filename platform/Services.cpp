#include "platform/Services.h"

#include "platform/Installed.h"
#include "platform/Notifications.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform {
namespace {

template <class T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

Installed<Services>& slot() {
    static Installed<Services> installed;
    return installed;
}

// The bundle in place now, made first if none was: the one a guard restores.
std::shared_ptr<const Services> currentBundle() {
    (void)services();
    return slot().held();
}

}  // namespace

Services Services::fromProcess() {
    Services s;
    s.environment = Environment::fromProcess();
    // The very object every other reader of the standard domain uses, so a
    // volatile value set through one is seen through the other.
    s.defaults = unowned(Defaults::standard());
    s.secrets = SecretStore::secretService();
    s.processes = unowned(systemRunner());
    s.clock = [] { return Clock::now(); };
    s.familySuite = std::make_shared<Defaults>(familySuiteName, s.environment.defaultsFolder());
    s.tellFamily = [](const std::string& note, const std::string& object) { (void)distributed::post(note, object); };
    return s;
}

const Services& services() {
    return slot().get([] {
        Services s = Services::fromProcess();
        s.environment = environment();
        return s;
    });
}

Services inPlace() {
    Services s = services();
    s.environment = environment();
    return s;
}

void installServices(Services services) {
    installEnvironment(services.environment);
    slot().put(std::make_shared<const Services>(std::move(services)));
}

ScopedServices::ScopedServices(Services services)
    : previous_(currentBundle()), environment_(services.environment) {
    slot().put(std::make_shared<const Services>(std::move(services)));
}

ScopedServices::~ScopedServices() { slot().put(previous_); }

}  // namespace platform
