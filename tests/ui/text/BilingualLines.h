#pragma once
// A line the pane shows, read in both languages: in English as it is, in
// Arabic without its direction marks, and with each name it carries isolated
// (FSI ... PDI) in the Arabic, so the name keeps its own characters and
// direction while the counts around it take Arabic-Indic digits.

#include "language/L.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace detail_tests {

struct BilingualLine {
    const char* name;
    std::function<std::string()> make;
    std::string english;
    std::string arabic;  // as read, without the direction marks
    std::vector<std::string> isolated;
};

// English is read in the language the caller has set; Arabic is set for the
// second reading and undone after it.
inline void expectBothLanguages(const std::vector<BilingualLine>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.make(), row.english);
        L::ScopedLanguageForTesting ar{true};
        const std::string arabic = row.make();
        EXPECT_EQ(L::plain(arabic), row.arabic);
        for (const auto& name : row.isolated)
            EXPECT_NE(arabic.find("\u2068" + name + "\u2069"), std::string::npos) << name << " in " << arabic;
    }
}

}  // namespace detail_tests
