#pragma once
// The dialog builders the main window's frame needs: the identifier of a
// dialog's button row, the row itself and the column. The headings, lists
// and notes come with the dialogs that use them.

#include <QString>
#include <QWidget>

#include <vector>

namespace Dialog {

// The object name that marks a dialog's button row; DialogBody keeps a last
// view carrying it as the dialog's fixed footer.
inline const QString buttonsID = QStringLiteral("dialog.buttons");

// The buttons in a row at the trailing edge, after an optional leading view.
QWidget* buttons(const std::vector<QWidget*>& buttons, QWidget* leading = nullptr);
// A vertical stack of the views, `spacing` apart (12 by default).
QWidget* column(const std::vector<QWidget*>& views, int spacing = 12);

}  // namespace Dialog
