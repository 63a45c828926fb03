/*
 * Declares a column of selectable rows and the row type it is built from. The column finds a row
 * by section in one map and by folder path in another, and a single selection call exists for each
 * kind. Choices go out through std::function members rather than Qt signals, so each holds one
 * receiver and assigning again replaces it.
 */
#pragma once
// The main window's left column: its places, the folders and the disk card.

#include "ui/views/DiskCard.h"
#include "ui/views/rules/SidebarRules.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class InkLabel;
class QScrollArea;
class QVBoxLayout;
class SymbolView;

// One row of the sidebar: a symbol, a title and a count.
class SidebarItem : public QWidget {
    Q_OBJECT
public:
    SidebarItem(std::optional<Sidebar::Section> section, const std::string& title, const QString& symbol, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // No count and a count of zero are different inputs: std::nullopt against 0.
    void setCount(std::optional<int> count);
    QString countText() const;
    std::function<void()> onSelect;
    const std::optional<Sidebar::Section> section;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Hides every QWidget::repaint overload for callers holding a SidebarItem; through a QWidget
    // pointer, repaint() still means Qt's immediate paint.
    void repaint();
    std::string title_;
    bool selected_ = false, hovering_ = false;
    SymbolView* mark_;
    InkLabel* titleLabel_;
    InkLabel* countLabel_;
};

// The main window's left column.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(QWidget* parent = nullptr);
    std::function<void(Sidebar::Section)> onSelect;
    std::function<void(const std::string&)> onFolder;
    void select(Sidebar::Section section);
    void selectFolder(const std::string& path);
    void setCounts(const std::map<Sidebar::Section, int>& counts);
    void setFolders(const Sidebar::Folders& folders, const std::optional<std::string>& selected);
    DiskCard* disk() const { return disk_; }
    // Throws std::out_of_range for a section that has no row, so ask only for sections the column
    // holds.
    SidebarItem* item(Sidebar::Section section) const { return items_.at(section); }
    SidebarItem* folderItem(const std::string& path) const;
    bool foldersShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSelected();
    std::map<Sidebar::Section, SidebarItem*> items_;
    std::map<std::string, SidebarItem*> folderItems_;
    // The map beside it iterates in sorted path order, so any other order of the folders has to be
    // kept apart from it.
    std::vector<std::string> folderOrder_;
    QVBoxLayout* folders_;
    QWidget* foldersLabel_;
    DiskCard* disk_;
    QScrollArea* scroll_;
};
