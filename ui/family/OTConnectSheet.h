#pragma once
// The consent panel with which one app of the family asks to be connected to
// another: both icons joined by a link, the account it runs under (if any),
// a seal when the caller checked the asking app's signature, what the app
// will be able to do, and Connect ("Continue as …" with an account) or "Not
// now". `runModal` shows it in a dialog of its own on the free part of the
// screen and returns the answer; a caller placing it elsewhere listens to
// `onAnswer`. The sheet checks nothing itself: `verified` is the caller's word
// and is off unless the caller says its check passed.

#include "family/core/ConnectAccount.h"
#include "ui/kit/OTRoomScreens.h"

#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class OTButton;
class QDialog;

namespace family {

struct OTPermission {
    QString symbol;
    QString title;
    std::optional<QString> detail;
};

struct OTConnectApp {
    QString name;
    QIcon icon;

    // This app: its display name and window icon.
    static OTConnectApp self();
    // Another app of the family: the given name, else the family's name for
    // it, else the bundle identifier; its themed icon, else a generic one.
    static OTConnectApp installed(const std::string& bundleID, const std::optional<QString>& name = std::nullopt);
};

class OTConnectSheet : public QWidget {
public:
    static constexpr int width = 600;

    OTConnectSheet(OTConnectApp from, OTConnectApp to, const std::vector<OTPermission>& permissions,
                   std::optional<OTConnectAccount> account = std::nullopt, bool verified = false,
                   QWidget* parent = nullptr);

    const OTConnectApp& from() const { return from_; }
    const OTConnectApp& to() const { return to_; }
    const std::optional<OTConnectAccount>& account() const { return account_; }
    OTButton* connectButton() const { return connect_; }
    OTButton* laterButton() const { return later_; }
    QWidget* seal() const { return seal_; }
    QWidget* chip() const { return chip_; }
    QString title() const;

    std::function<void(bool yes)> onAnswer;

    // Shows the sheet in a modal dialog centred on the free part of the
    // screen under the pointer (less the columns `claims` tells of); true
    // for Connect.
    bool runModal(const OTRoomScreens::Claims& claims);
    QSize size();
    // The sheet drawn in the light or dark look (the look stays on the sheet).
    QImage picture(bool dark);

private:
    void answer(bool yes);

    OTConnectApp from_, to_;
    std::optional<OTConnectAccount> account_;
    OTButton* connect_ = nullptr;
    OTButton* later_ = nullptr;
    QWidget* seal_ = nullptr;
    QWidget* chip_ = nullptr;
    QWidget* titleLabel_ = nullptr;
    QDialog* dialog_ = nullptr;
};

}  // namespace family
