#pragma once
// The pages of the kit gallery. Each page is built for one language (the
// texts are chosen while building) and shown in one look.

#include <QString>
#include <QWidget>

#include <vector>

namespace gallery {

struct Page {
    QString name;  // file name part: "buttons", "segmented", ...
    QWidget* (*build)();
};

const std::vector<Page>& pages();
// The window furniture's pages (Frames.cpp).
QWidget* buildSettingsPage();
QWidget* buildMenuPage();
// The page at its fixed size, in a look, laid out right-to-left when Arabic.
QWidget* makePage(const Page& page, bool dark, bool arabic);

}  // namespace gallery
