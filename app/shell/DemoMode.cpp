#include "app/shell/DemoMode.h"

#include "cleanup/Journal.h"
#include "cleanup/Preferences.h"
#include "git/GitHub.h"
#include "language/AppConfig.h"
#include "language/PathText.h"
#include "platform/Defaults.h"

#include <cstdlib>

namespace shell {

void enterDemo(const DemoProjects& sandbox) {
    ::unsetenv("OSTREL_GIT_GRANT");
    AppConfig::setSupportFolderOverride(sandbox.support());
    Journal::setTrasher(std::make_shared<FolderTrash>(sandbox.trash()));
    auto& suite = platform::Defaults::suite(demoSuite);
    suite.remove(AppDefaults::bytesFreedKey);
    AppDefaults::setStore(&suite);
    Preferences::setDefaults(&suite);
    PathText::setHome(sandbox.home());
    // GitHub counts as signed in, from memory only, and every request goes
    // to a loopback port where nothing listens: the demo never reaches GitHub.
    GitHub::setMemoryStore(std::map<std::string, std::string>{{"token", demoGitHubToken}, {"login", "northwind"}});
    GitHub::setAPI(demoGitHubBase);
    GitHub::setWeb(demoGitHubBase);
}

}  // namespace shell
