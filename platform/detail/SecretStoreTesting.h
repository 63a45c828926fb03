#pragma once
// The Secret Service store with its library opened from another file name,
// so that a test can name one that is missing or broken.

#include "platform/SecretStore.h"

#include <memory>

namespace platform::detail {

std::unique_ptr<SecretStore> secretServiceFrom(const char* libraryFile);

}  // namespace platform::detail
