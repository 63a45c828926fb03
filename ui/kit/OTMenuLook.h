#pragma once
// The kit's look for the plain Qt menus and pop-up lists a user clicks
// through: the row menus, the window's menus, the tray's menu and a combo
// box's list. Qt draws them in the platform style, light over a dark app and
// in other type and spacing than the kit's controls around them.
//
// `apply` gives one menu or combo box the look now and again each time it
// opens (so a look changed since shows). `everywhere` does it for every menu
// and combo box the application makes from then on. Main thread only.

#include <QString>

class QComboBox;
class QMenu;
class QWidget;

namespace OTMenuLook {

void apply(QMenu* menu);
void apply(QComboBox* box);
void everywhere();

// The style sheet the look uses for a menu in a light or dark look.
QString menuSheet(bool dark);
QString comboSheet(bool dark);

}  // namespace OTMenuLook
