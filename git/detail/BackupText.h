#pragma once
// Names and dates of the git-history backup.

#include "platform/Ids.h"

#include <string>
#include <string_view>

namespace GitBackup::detail {

// The backup's day as year-month-day in local time, always ASCII digits:
// "2024-12-16".
std::string day(platform::TimePoint date);

// The date and time for the note: the long date style with the short time
// style of `locale` ("16 December 2024 at 05:06" in "en_GB"), in `zone` (an
// ICU zone id; empty: the local zone).
std::string longDateTime(platform::TimePoint date, const std::string& locale, const std::string& zone = {});

// The bundle's file name for a project's display name: the name with ".bundle"
// after it. A slash (or NUL) in a name that does not come from a folder's
// last component would put the file elsewhere, so each becomes "-".
std::string bundleName(std::string_view projectName);

}  // namespace GitBackup::detail
