/*
 * Keeps a combo box and the places_ list in step: menu index i is places_[i], followed by a
 * separator and the entry that asks for a folder. The user's pick arrives in picked, which either
 * remembers the place or gets a folder and passes it to chose, where it joins the front of the
 * list. remember stores the folder through the current selection, so the selection has to be set
 * before it is called.
 */
#include "ui/dialogs/DestinationPicker.h"

#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "ui/kit/OTMenuLook.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"
#include "ui/views/Theme.h"
#include "ui/dialogs/FolderChooser.h"
#include "ui/dialogs/rules/DestinationChoice.h"

#include <QComboBox>
#include <QPointer>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <sys/stat.h>

namespace {

bool isFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

DestinationPicker::DestinationPicker(std::shared_ptr<platform::Defaults> store, const std::vector<Destination>& extra,
                                     ChooseFolder chooseFolder, ZoruSync::Notes sync)
    : store_(std::move(store)), chooseFolder_(std::move(chooseFolder)), sync_(std::move(sync)) {
    std::optional<DestinationChoice::Remembered> remembered;
    // The stored path goes along with whether the stored machine name is this one. With no name
    // stored the comparison is false.
    if (auto path = store_->string(rememberKey))
        remembered =
            DestinationChoice::Remembered{*path, store_->string(machineKey) == DestinationChoice::thisMachine()};
    auto menu = DestinationChoice::build(extra, Destination::usual(platform::places::home()), remembered, isFolder);
    places_ = menu.places;

    auto* label = new InkLabel(qs(L::t("Save to", "احفظ في")), Ink::text2);
    label->setFont(OTType::label());
    popup_ = new QComboBox;
    OTMenuLook::apply(popup_);
    popup_->setMinimumWidth(260);
    rebuildMenu();
    popup_->setCurrentIndex(static_cast<int>(menu.selected));
    lastPicked_ = static_cast<int>(menu.selected);
    // activated reports the user's choices only, so the setCurrentIndex calls in this class do not
    // lead back into picked.
    connect(popup_, &QComboBox::activated, this, &DestinationPicker::picked);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(label);
    row->addWidget(popup_, 1);
}

void DestinationPicker::rebuildMenu() {
    // Clearing and refilling would otherwise signal index changes for half-built menus. The
    // selection is lost here, so each caller sets it again straight afterwards.
    QSignalBlocker quiet(popup_);
    popup_->clear();
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const auto& place = places_[i];
        const QImage image = OTSymbol::image(qs(place.symbol()), 13, OTSymbol::Weight::regular, palette().color(QPalette::Text));
        popup_->addItem(QIcon(QPixmap::fromImage(image)), qs(place.name));
        popup_->setItemData(static_cast<int>(i), qs(place.folder), Qt::ToolTipRole);
    }
    popup_->insertSeparator(popup_->count());
    popup_->addItem(qs(L::t("Choose a Folder…", "اختر مجلدًا…")));
}

std::optional<Destination> DestinationPicker::chosen() const {
    const int at = popup_->currentIndex();
    // With four places the separator is index 4 and the folder entry 5; both give none, as does an
    // empty selection.
    if (at < 0 || at >= static_cast<int>(places_.size())) return std::nullopt;
    return places_[static_cast<std::size_t>(at)];
}

void DestinationPicker::picked(int index) {
    if (index >= 0 && index < static_cast<int>(places_.size())) {
        remember();
        lastPicked_ = index;
        if (onChange) onChange();
        return;
    }
    if (chooseFolder_) {
        chose(chooseFolder_());
        return;
    }
    // The place picked before stays shown while the chooser is up.
    popup_->setCurrentIndex(std::max(0, std::min(lastPicked_, static_cast<int>(places_.size()) - 1)));
    // The chooser answers later, when the dialog may already be closed, so the callback checks
    // that the picker still exists.
    QPointer<DestinationPicker> self(this);
    FolderChooser::choose(window(),
                          {qs(L::t("Choose a Folder", "اختر مجلدًا")), qs(L::t("Choose", "اختر")), false,
                           qs(L::t("Choose where to keep it. A folder inside Google Drive, OneDrive, Dropbox or iCloud Drive is uploaded by that app.",
                                   "اختر مكان حفظه. المجلد داخل Google Drive أو OneDrive أو Dropbox أو iCloud Drive يرفعه ذلك التطبيق."))},
                          [self](std::vector<std::string> folders) {
                              if (self) self->chose(folders.empty() ? std::nullopt : std::optional(folders.front()));
                          });
}

void DestinationPicker::chose(const std::optional<std::string>& folder) {
    if (folder && isFolder(*folder)) {
        // The insertion moves every other place down by one, so lastPicked_ and the selection are
        // both set to 0 rather than kept.
        places_.insert(places_.begin(), Destination::forFolder(*folder));
        rebuildMenu();
        popup_->setCurrentIndex(0);
        lastPicked_ = 0;
        remember();
    } else {
        // Reached on cancel or when the folder cannot be found. A chooseFolder_ closure leaves the
        // menu on its last entry, so the earlier place is put back.
        popup_->setCurrentIndex(std::max(0, std::min(lastPicked_, static_cast<int>(places_.size()) - 1)));
    }
    if (onChange) onChange();
}

void DestinationPicker::remember() {
    auto place = chosen();
    if (!place) return;
    // The machine name is written only after the path was stored; a failed write therefore leaves
    // the old name beside the old path, and sync_ hears nothing.
    if (!AppDefaults::setLastDestination(*store_, place->folder).ok()) return;
    store_->set(machineKey, DestinationChoice::thisMachine());
    sync_.changed();
}
