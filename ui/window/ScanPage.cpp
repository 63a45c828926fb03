/*
 * Builds a centred column once, then each show call overwrites its two text lines and the orb's
 * progress.
 */
#include "ui/window/ScanPage.h"

#include "language/L.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTType.h"

#include <QVBoxLayout>

ScanPage::ScanPage(QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setSpacing(8);
    col->addStretch(1);
    orb_ = new OTOrbLoader(260, OTOrbLoader::Mode::assemble);
    col->addWidget(orb_, 0, Qt::AlignHCenter);
    col->addSpacing(8);
    auto* title = UI::label(L::t("Looking for your projects", "جارٍ البحث عن مشاريعك"), OTType::page(), Ink::text);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title, 0, Qt::AlignHCenter);
    count_ = UI::label("", OTType::number(13, QFont::Medium), Ink::text2);
    name_ = UI::label("", OTType::small(), Ink::text3);
    count_->setAlignment(Qt::AlignCenter);
    name_->setAlignment(Qt::AlignCenter);
    // A long folder name breaks inside itself rather than widening the page.
    name_->setMaximumWidth(420);
    col->addWidget(count_, 0, Qt::AlignHCenter);
    col->addWidget(name_, 0, Qt::AlignHCenter);
    // This stretch and the top one share the spare height equally, so the fixed 32 below lifts the
    // column by 16.
    col->addStretch(1);
    // The column's centre sits a little above the page's.
    col->addSpacing(32);
}

// Hides QWidget::show() for calls made through a ScanPage, and only fills the page without making
// it visible.
void ScanPage::show(const std::string& count, const std::string& name, double fraction) {
    // Only the count goes through L::digits; a folder name keeps its own digits.
    count_->setText(qs(L::digits(count)));
    name_->setText(qs(name));
    orb_->setProgress(fraction);
}
