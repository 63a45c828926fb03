#pragma once
// The maker's account as the family's panels show it: the bar's account on
// offer in the sign-in view, the account a connection runs under in the
// connect sheet.

#include <optional>
#include <string>

namespace family {

struct OTConnectAccount {
    std::optional<std::string> name;
    std::string email;

    // The name when present and not empty, else the e-mail.
    std::string shown() const { return name && !name->empty() ? *name : email; }
    // The avatar's letters: first letters of the first two words of the name
    // (or of the e-mail's part before "@"), else its first two characters,
    // upper-cased. Words split at spaces, full stops, underscores and hyphens.
    std::string initials() const;
};

}  // namespace family
