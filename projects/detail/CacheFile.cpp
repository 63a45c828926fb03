#include "projects/detail/CacheFile.h"

#include "config/AppConfig.h"
#include "platform/Files.h"

namespace projects::detail {

std::optional<nlohmann::json> readCacheObject(const std::string& fileName) {
    const auto data = platform::files::readFile(AppConfig::supportFolder() + "/" + fileName);
    if (!data) return std::nullopt;
    auto json = nlohmann::json::parse(*data, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    return json;
}

void writeCacheObject(const std::string& fileName, const nlohmann::json& object) {
    const std::string folder = AppConfig::supportFolder();
    (void)platform::files::makeFolders(folder);
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // They list the user's projects by path: for this user's eyes only, like the settings.
    (void)platform::files::writeAtomically(folder + "/" + fileName, text, 0600);
}

}  // namespace projects::detail
