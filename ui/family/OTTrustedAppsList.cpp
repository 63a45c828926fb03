/*
 * Lists the sibling apps as checkbox rows and writes each change back to the trust it holds. The
 * constructor fills ids_ first, then builds one box per id in the same order, so a row number
 * indexes both lists. toggled uses that number to find the app whose setting changes.
 */
#include "ui/family/OTTrustedAppsList.h"

#include "family/core/Trust.h"
#include "language/L.h"
#include "ui/kit/Kit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace family {

namespace {

// A sibling's icon from the desktop's icon theme ("ostrel-<name>"), as an
// installed app of the family brings it; null when it is not installed.
QIcon siblingIcon(const std::string& bundleID) {
    const std::string prefix = "com.ostrel.";
    // "com.ostrel.zoru" gives the icon name "ostrel-zoru"; an id without the prefix is used whole.
    std::string shortName = bundleID.rfind(prefix, 0) == 0 ? bundleID.substr(prefix.size()) : bundleID;
    return QIcon::fromTheme(QString::fromStdString("ostrel-" + shortName));
}

}  // namespace

OTTrustedAppsList::OTTrustedAppsList(OTTrust trust, const std::string& own, QWidget* parent)
    : QWidget(parent), trust_(std::move(trust)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto& id : OTTrust::appBundles())
        if (id != own) ids_.push_back(id);
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        const std::string& id = ids_[i];
        const QString title = QString::fromStdString(OTTrust::name(id).value_or(id));
        auto* box = new QCheckBox(title);
        box->setFont(OTType::body());
        // Set before toggled is connected, so building the list writes nothing to the trust.
        box->setChecked(!trust_.isTurnedOff(id));
        const QString tip = QString::fromStdString(
            L::format("Let {app} in without asking, once this computer confirms it's signed by Ostrel",
                      "اسمح لـ{app} بالدخول دون سؤال، بعد أن يتحقق هذا الحاسوب من أنه موقّع من Ostrel",
                      {{"app", L::name(title.toStdString())}}));
        box->setToolTip(tip);
        box->setAccessibleName(tip);
        const int row = static_cast<int>(i);
        connect(box, &QCheckBox::toggled, this, [this, row](bool on) { toggled(row, on); });
        boxes_.push_back(box);

        auto* icon = new QLabel;
        icon->setFixedSize(20, 20);
        const QIcon image = siblingIcon(id);
        // A hidden label takes no room in the row, so the checkbox moves up to the edge.
        if (image.isNull()) icon->hide();
        else icon->setPixmap(image.pixmap(20, 20));

        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(icon);
        line->addWidget(box);
        line->addStretch(1);
        column->addLayout(line);
    }
}

QCheckBox* OTTrustedAppsList::box(int row) const {
    // The sign is checked before the cast, which would turn -1 into a huge index.
    return row >= 0 && row < static_cast<int>(boxes_.size()) ? boxes_[static_cast<std::size_t>(row)] : nullptr;
}

void OTTrustedAppsList::toggled(int row, bool on) {
    if (row < 0 || row >= static_cast<int>(ids_.size())) return;
    // The store holds the opposite of the tick: a box switched on is saved as turned off = false.
    trust_.setTurnedOff(ids_[static_cast<std::size_t>(row)], !on);
}

}  // namespace family
