#include "app/shell/DemoMode.h"

#include "app/shell/DemoVersions.h"
#include "cleanup/Journal.h"
#include "git/GitHub.h"
#include "language/AppConfig.h"
#include "platform/Defaults.h"
#include "platform/Files.h"

#include <cstdlib>

namespace shell {

platform::Services demoServices(const DemoProjects& sandbox) {
    platform::Services demo = platform::inPlace();
    demo.environment.home = platform::files::standardize(sandbox.home());
    demo.environment.cacheHome = platform::files::join(demo.environment.home, ".cache");
    demo.environment.supportFolder = sandbox.support();
    auto& suite = platform::Defaults::suite(demoSuite);
    suite.remove(AppDefaults::bytesFreedKey);
    // The suite lives as long as the process; the bundle only borrows it.
    demo.defaults = std::shared_ptr<platform::Defaults>(&suite, [](platform::Defaults*) {});
    demo.secrets = platform::SecretStore::memory();
    demo.trash = std::make_shared<FolderTrash>(sandbox.trash());
    return demo;
}

void enterDemo(const DemoProjects& sandbox) {
    OstrelGit::setEnvironment(demoVersionsEnvironment(sandbox, std::getenv));
    ::unsetenv("OSTREL_GIT_GRANT");
    platform::installServices(demoServices(sandbox));
    // GitHub counts as signed in, from memory only, and every request goes
    // to a loopback port where nothing listens: the demo never reaches GitHub.
    GitHub::setMemoryStore(std::map<std::string, std::string>{{"token", demoGitHubToken}, {"login", "northwind"}});
    GitHub::setAPI(demoGitHubBase);
    GitHub::setWeb(demoGitHubBase);
}

}  // namespace shell
