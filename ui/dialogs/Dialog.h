#pragma once
// The pieces every dialog is made of: the heading with its icon tile, the
// button row, the tinted warning and reassuring note, the list of items in
// a titled card (UI::column with UI::Across::wrappedLabels stacks them).
// They only make views: no state, no services. Main thread only.

#include "ui/kit/OT.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class OTButton;

namespace Dialog {

// The object name that marks a dialog's button row; DialogBody keeps a last
// view carrying it as the dialog's fixed footer.
inline const QString buttonsID = QStringLiteral("dialog.buttons");
// Object names of the labels tests and pictures look for.
inline const QString titleID = QStringLiteral("dialog.title");
inline const QString detailID = QStringLiteral("dialog.detail");

// Title (semibold 15, digits in the number face when it holds any) over an
// optional detail, after a tile with the symbol unless `symbol` is empty.
QWidget* heading(const std::string& title, const std::string& detail, int width = 560,
                 const QString& symbol = QStringLiteral("sparkles"));
// A rounded accent-tinted square with the symbol in its middle.
QWidget* tile(const QString& symbol, int size = 36);
// The buttons in a row at the trailing edge, after an optional leading view.
QWidget* buttons(const std::vector<QWidget*>& buttons, QWidget* leading = nullptr);
// A sunken card with a tinted symbol and the text (12 medium, text2).
QWidget* warning(const std::string& text, const OT::Pair& color = OT::warn(),
                 const QString& symbol = QStringLiteral("exclamationmark.triangle"), int width = 540);
// The reassuring counterpart of the warning, without a card.
QWidget* note(const std::string& text, const QString& symbol = QStringLiteral("checkmark.shield"),
              const OT::Pair& color = OT::ok(), int width = 560);

struct Item {
    std::string title;
    std::string detail;
    std::string value;
};
using Header = std::pair<std::string, std::string>;
// The first `limit` items as rows in a card, then "and <n> more" when some
// are left out. A reason i, when given, shows under item i with a check.
QWidget* itemList(const std::vector<Item>& items, int limit = 6, const std::vector<std::string>& reasons = {},
                  const std::optional<Header>& header = std::nullopt);
// Rows in a rounded card: a sunken header band naming two columns, hairlines
// between rows, a sunken footer band.
QWidget* group(const std::vector<QWidget*>& rows, const std::optional<Header>& header = std::nullopt,
               const std::optional<std::vector<QWidget*>>& footer = std::nullopt);
// The same card with its rows in a scrolling box (object name rowsBoxID)
// between the header and the footer, so the header stays in view while the
// rows move; the owner sets the box's height.
QWidget* scrollingGroup(const std::vector<QWidget*>& rows, const std::optional<Header>& header = std::nullopt);
inline const QString rowsBoxID = QStringLiteral("dialog.rowsBox");
// An OTButton that closes the dialog it sits in when clicked (the nearest
// Modal above it).
OTButton* closeButton(const std::string& title, bool primary);

}  // namespace Dialog
