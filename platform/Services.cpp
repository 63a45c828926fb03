#include "platform/Services.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform {
namespace {

template <class T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

std::mutex& installMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const Services>& installed() {
    static std::shared_ptr<const Services> current;
    return current;
}
// Every bundle ever installed stays alive, so a reference handed out by
// services() never dangles; there are only a handful per run.
std::vector<std::shared_ptr<const Services>>& kept() {
    static std::vector<std::shared_ptr<const Services>> all;
    return all;
}
std::atomic<const Services*> current{nullptr};

void put(std::shared_ptr<const Services> services) {
    current.store(services.get());
    kept().push_back(services);
    installed() = std::move(services);
}

// The bundle in place now, made first if none was: the one a guard restores.
std::shared_ptr<const Services> currentBundle() {
    (void)services();
    std::lock_guard lock(installMutex());
    return installed();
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
    return s;
}

const Services& services() {
    if (const Services* s = current.load()) return *s;
    const Environment inPlace = environment();
    std::lock_guard lock(installMutex());
    if (!installed()) {
        Services s = Services::fromProcess();
        s.environment = inPlace;
        put(std::make_shared<const Services>(std::move(s)));
    }
    return *installed();
}

Services inPlace() {
    Services s = services();
    s.environment = environment();
    return s;
}

void installServices(Services services) {
    installEnvironment(services.environment);
    std::lock_guard lock(installMutex());
    put(std::make_shared<const Services>(std::move(services)));
}

ScopedServices::ScopedServices(Services services)
    : previous_(currentBundle()), environment_(services.environment) {
    std::lock_guard lock(installMutex());
    put(std::make_shared<const Services>(std::move(services)));
}

ScopedServices::~ScopedServices() {
    std::lock_guard lock(installMutex());
    put(previous_);
}

}  // namespace platform
