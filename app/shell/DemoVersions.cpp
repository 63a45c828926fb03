#include "app/shell/DemoVersions.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <nlohmann/json.hpp>

namespace shell {
namespace {

std::string hostOf(std::string_view server) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!server.starts_with(scheme)) continue;
        std::string_view rest = server.substr(scheme.size());
        rest = rest.substr(0, rest.find_first_of("/?#"));
        if (rest.find('@') != std::string_view::npos) return {};
        if (rest.starts_with('[')) return std::string(rest.substr(0, rest.find(']') + 1));
        return platform::text::lowerASCII(rest.substr(0, rest.find(':')));
    }
    return {};
}

bool grantsLocalVault(const std::string& grantFile) {
    auto text = platform::files::readFile(grantFile);
    if (!text) return false;
    auto grant = nlohmann::json::parse(*text, nullptr, false);
    if (!grant.is_object() || !grant.contains("server") || !grant["server"].is_string()) return false;
    const std::string host = hostOf(grant["server"].get<std::string>());
    return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

}  // namespace

OstrelGit::Variables demoVersionsEnvironment(const DemoProjects& sandbox,
                                             const std::function<const char*(const char*)>& variable) {
    OstrelGit::Variables out = OstrelGit::testStore(variable);
    if (out.empty() || !grantsLocalVault(out["OSTREL_GIT_GRANT"])) out.clear();
    // The tool lives in the sandbox whatever the grant: its home and its
    // XDG folders, its cache and Trash. The user's kept connection sits in
    // the session's keyring and the vault app answers on the user's socket;
    // the tool reaches neither, so without a grant of the demo's own it
    // finds no vault at all.
    const std::string home = platform::files::standardize(sandbox.home());
    out["HOME"] = home;
    out["XDG_CONFIG_HOME"] = home + "/.config";
    out["XDG_CACHE_HOME"] = home + "/.cache";
    out["XDG_DATA_HOME"] = home + "/.local/share";
    out["XDG_STATE_HOME"] = home + "/.local/state";
    out["OV_SOCKET"] = sandbox.base() + "/no-vault-app";
    out["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + sandbox.base() + "/no-session-bus";
    out["OSTREL_TRASH_FOLDER"] = sandbox.trash();
    out["OSTREL_GIT_CACHE"] = sandbox.support() + "/Versions cache";
    return out;
}

bool keepsVersions(const OstrelGit::Variables& environment) { return environment.count("OSTREL_GIT_GRANT") > 0; }

}  // namespace shell
