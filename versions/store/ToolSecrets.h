#pragma once
// The tools' secrets, one item per service and account, in the desktop's
// secret store: the kept vault grant ("com.ostrel.git.connection", "git") and
// the GitHub token ("com.ostrel.git.github", "token"). The store is passed in:
// the tools hand down their run's (the desktop's Secret Service), tests and
// the demo a memory one. Values are never printed or logged.

#include "platform/SecretStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace ToolSecrets {

// The item's value; nothing when there is none or the store reports any failure.
std::optional<std::string> load(platform::SecretStore& store, const std::string& service,
                                const std::string& account);

// Replaces any item with that service and account. The store's answers are
// ignored: a grant that could not be kept is asked for again next time.
void save(platform::SecretStore& store, std::string_view value, const std::string& service,
          const std::string& account);

// Removes the item; its absence is no failure.
void remove(platform::SecretStore& store, const std::string& service, const std::string& account);

}  // namespace ToolSecrets
