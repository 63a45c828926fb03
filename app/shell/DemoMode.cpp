#include "app/shell/DemoMode.h"

#include "app/shell/DemoVersions.h"
#include "app/shell/UpdateFeed.h"
#include "cleanup/Journal.h"
#include "config/AppConfig.h"
#include "git/GitHub.h"
#include "language/L.h"
#include "language/OTLanguage.h"
#include "platform/Defaults.h"
#include "platform/Files.h"

#include <cstdlib>

namespace shell {

namespace {

platform::Environment demoEnvironment(const DemoProjects& sandbox) {
    platform::Environment demo = platform::environment();
    demo.home = platform::files::standardize(sandbox.home());
    demo.configHome = platform::files::join(demo.home, ".config");
    demo.cacheHome = platform::files::join(demo.home, ".cache");
    demo.supportFolder = sandbox.support();
    return demo;
}

}  // namespace

platform::Services demoServices(const DemoProjects& sandbox) {
    platform::Services demo = platform::inPlace();
    demo.environment = demoEnvironment(sandbox);
    // A suite file of the sandbox's own: it starts empty, so the bytes-freed
    // total starts at zero on every run.
    demo.defaults = std::make_shared<platform::Defaults>(demoSuite, demo.environment.defaultsFolder());
    // The status meant for the family's menu-bar app stays in the demo's own
    // settings, and nothing is told on the session bus: the family's real
    // apps never hear of the demo.
    demo.familySuite = demo.defaults;
    demo.tellFamily = nullptr;
    demo.secrets = platform::SecretStore::memory();
    // GitHub counts as signed in, from memory only.
    (void)demo.secrets->save(GitHub::service(), "token", demoGitHubToken);
    (void)demo.secrets->save(GitHub::service(), "login", "northwind");
    demo.trash = std::make_shared<FolderTrash>(sandbox.trash());
    // Every GitHub request goes to a loopback port where nothing listens: the
    // demo never reaches GitHub.
    demo.github.api = demoGitHubBase;
    demo.github.web = demoGitHubBase;
    return demo;
}

void enterDemo(const DemoProjects& sandbox) {
    // Entered at launch and again when the window's demo starts: the grant
    // is read once and taken out of the environment, and the second entry
    // keeps what the first decided instead of finding no grant.
    platform::Services demo = demoServices(sandbox);
    const OstrelGit::Variables kept = demo.versionsTool;
    const auto variable = [&kept](const char* name) -> const char* {
        if (const char* value = std::getenv(name)) return value;
        const auto found = kept.find(name);
        return found == kept.end() ? nullptr : found->second.c_str();
    };
    // Always the sandbox's tool: without a grant of the demo's own it must
    // still never run in the user's home with the user's connection.
    demo.versionsTool = demoVersionsEnvironment(sandbox, variable);
    ::unsetenv("OSTREL_GIT_GRANT");
    platform::installServices(demo);
    // "Check for Updates…" asks the same dead port, for this run only.
    demo.defaults->setVolatile(update::feedOverrideKey, demoUpdateFeed);
}

platform::Result<DemoProjects> startDemo() {
    (void)DemoProjects::sweepAbandoned();
    // Objects of their own, not the shared ones, which would keep the user's
    // folder for the rest of the run; reading writes nothing.
    const std::string userSettings = platform::environment().defaultsFolder();
    const std::string app(AppConfig::bundleID);
    const auto languages = platform::Defaults(app, userSettings).stringArray(OTLanguage::appLanguagesKey);
    const auto choice = platform::Defaults(OTLanguage::sharedSuiteName, userSettings).string(OTLanguage::key);

    auto sandbox = DemoProjects::makeBase();
    if (!sandbox) return sandbox.error();
    // The environment first: the bundle's standard domain is opened by what
    // enterDemo builds, and must be opened in the sandbox.
    platform::installEnvironment(demoEnvironment(*sandbox));
    enterDemo(*sandbox);
    const std::string demoSettings = platform::environment().defaultsFolder();
    if (languages) (void)platform::Defaults(app, demoSettings).set(OTLanguage::appLanguagesKey, *languages);
    if (choice) (void)platform::Defaults(OTLanguage::sharedSuiteName, demoSettings).set(OTLanguage::key, *choice);
    DemoProjects::handOver(*sandbox);
    return sandbox;
}

std::string quitHint() {
    return L::format(
        "A demo on sample projects: nothing of yours is touched. To leave it, choose {app} ▸ Quit {app} or press "
        "Ctrl+Q; its sample files are removed.",
        "عرض تجريبي على مشاريع نموذجية: لا يُمَسّ شيء من ملفاتك. للخروج منه اختر {app} ◂ أنهِ {app} أو اضغط "
        "Ctrl+Q، فتُحذف ملفاته النموذجية.",
        {{"app", L::name(std::string(AppConfig::appName))}});
}

}  // namespace shell
