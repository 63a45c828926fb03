// The area under the top bar. For now one line that says what the window is
// doing; the sidebar, dashboard, list and detail pane take its place.

#include "ui/window/MainWindowController.h"

#include "language/L.h"

#include <QLabel>
#include <QVBoxLayout>

void MainWindowController::buildContent(QVBoxLayout* column) {
    auto* line = new QLabel(QString::fromStdString(L::t("Looking for projects…", "جارٍ البحث عن المشاريع…")));
    line->setAlignment(Qt::AlignCenter);
    line->setObjectName(QStringLiteral("contentLine"));
    content_ = line;
    column->addWidget(content_, 1);
}

void MainWindowController::refreshContent() {
    auto* line = static_cast<QLabel*>(content_);
    const auto n = static_cast<std::int64_t>(result.projects.size());
    line->setText(QString::fromStdString(
        L::count(n, "project", "projects", "مشروع واحد", "مشروعان", "مشاريع", "مشروعًا")));
}
