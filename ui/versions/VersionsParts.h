#pragma once
// What the versions screens' dialogs have in common: their primary button,
// the row shown while the tool reads, and the words and dates their texts are
// made of. GUI thread only.

#include "language/L.h"
#include "platform/Result.h"
#include "platform/Ids.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class OTButton;
class QWidget;

namespace VersionsParts {

OTButton* primaryButton(const std::string& title, const QString& symbol = {});

// A loading row: a small spinning orb and "Reading…".
QWidget* readingRow(double size);

// The first ten characters of a version's identifier: the form the go-back
// texts and a link's answer use.
std::string tenOf(const std::string& id);

// A count with its noun ("1 branch", "3 tags"); the Arabic sentences name
// their nouns themselves and take the number alone.
L::Value tally(std::int64_t n, std::string_view one, std::string_view many);

// A moment as the History dialog and a version's default note show it.
std::string shownDate(platform::TimePoint when);

// A failure sentence of the driver that promises nothing changed, used
// where the tool did change something: it is replaced by the job's own
// account of what changed.
bool isUnreadable(const platform::Error& e);

// The sentence that replaces it.
std::string unreadableAnswer();

}  // namespace VersionsParts
