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
    if (out.empty() || !grantsLocalVault(out["OSTREL_GIT_GRANT"])) return {};
    out["OSTREL_TRASH_FOLDER"] = sandbox.trash();
    out["OSTREL_GIT_CACHE"] = sandbox.support() + "/Versions cache";
    return out;
}

}  // namespace shell
