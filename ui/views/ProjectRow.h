#pragma once
// The main window's list rows: one per project on this computer and one per
// GitHub repository that is not here, with the shared look (selection and
// hover washes, the accent edge on the leading side, the bottom hairline,
// dimmed actions) and the list's header.

#include "git/GitHubRepo.h"
#include "projects/Project.h"
#include "ui/views/Bars.h"
#include "ui/views/DotView.h"
#include "ui/views/KindIcon.h"
#include "ui/views/Labels.h"
#include "ui/views/Theme.h"

#include <QWidget>

#include <functional>
#include <string>

class QMenu;

class ListRow : public QWidget {
    Q_OBJECT
public:
    explicit ListRow(QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setHovering(bool hovering);
    // Opacity the actions are drawn at: 1 when selected or hovered, else 0.55.
    double actionsOpacity() const;
    // The height the row needs at this width: its tallest cell and a margin,
    // at least 50.
    int heightFor(int rowWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Places the name cell and the five column cells.
    void place(QWidget* first, const std::vector<QWidget*>& cells);
    void resizeEvent(QResizeEvent* event) override;
    void dimActions();
    // Places the cells again after their contents changed.
    void relayout() { layoutCells(); }
    QWidget* actions_ = nullptr;

private:
    void layoutCells();
    int cellHeight(std::size_t i, int cellWidth) const;
    bool selected_ = false, hovering_ = false;
    QWidget* first_ = nullptr;
    std::vector<QWidget*> cells_;
};

namespace ListColumnsView {
// The list's header row: Project, Size, Clutter, Git, Last touched.
QWidget* header();
}

class ProjectRow : public ListRow {
    Q_OBJECT
public:
    ProjectRow(Project project, std::int64_t largestClutter, QWidget* parent = nullptr);
    // Shows another project in this row, as a new row would show it: a long
    // list refilled on every keystroke of the search keeps its widgets.
    void fill(Project project, std::int64_t largestClutter);
    Project project;  // changed only through fill()
    std::function<void(const Project&)> onSelect;
    std::function<void(const std::string&, const Project&)> onAction;
    // The actions menu, built as the row would show it (for the row and its tests).
    QMenu* buildMenu();
    // Acts on `of`, the project the menu was opened for.
    void pick(const std::string& key, Project of);
    double share() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void reveal();
    KindIcon* icon_;
    ElidedLabel *title_, *sub_;
    InkLabel *size_, *clutter_, *gitText_, *when_;
    DotView* gitDot_;
    ShareBar* bar_;
};

class GitHubRow : public ListRow {
    Q_OBJECT
public:
    // `gitHubWeb`: the GitHub web site in use, the host its page must be on.
    GitHubRow(GitHub::Repo repo, std::string gitHubWeb, QWidget* parent = nullptr);
    const GitHub::Repo repo;
    const std::string gitHubWeb;
    std::function<void(const GitHub::Repo&)> onSelect;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Opens the file manager on a folder (D-Bus ShowItems, else the folder
// itself); never runs or opens a file. False when the path is no folder.
bool revealFolder(const std::string& path);
// Opens a repository's page in the browser only when the address passes the
// check of a GitHub page (https on the host of `gitHubWeb`, the GitHub web
// site in use, a path, none but an address's characters); otherwise says so
// in a toast over `window` and opens nothing. An address is GitHub's answer,
// so it is outside input.
bool openRepositoryPage(const std::string& address, const std::string& gitHubWeb, QWidget* window);
