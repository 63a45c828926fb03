#pragma once
// The sidebar and the dashboard's small views: counting numbers, share and
// space bars, dots, stat cards, notice bars, the disk card, the sparkline,
// the kind tile, the GitHub badge, and the sidebar with its rows.

#include "ui/views/Theme.h"
#include "ui/views/rules/SidebarRules.h"
#include "ui/views/rules/ViewRules.h"

#include "language/ProjectKind.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

// A number that counts to its new value over 0.9 s (at once when motion is
// reduced or not asked for).
class CountingLabel : public InkLabel {
    Q_OBJECT
public:
    explicit CountingLabel(const QFont& font, Ink ink = Ink::text, QWidget* parent = nullptr);
    void set(double target, bool animated);
    double value() const { return value_; }
    std::function<std::string(double)> format = [](double v) { return Counting::plain(v); };
    bool counting() const { return timer_.isActive(); }

private:
    void step();
    void show(double v);
    QTimer timer_;
    double value_ = 0;
    double start_ = 0, target_ = 0, startedAt_ = 0;
};

// A thin rounded bar filled to a share.
class ShareBar : public QWidget {
    Q_OBJECT
public:
    explicit ShareBar(QWidget* parent = nullptr);
    void setShare(double share);
    double share() const { return share_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double share_ = 0;
};

// A bar split into coloured parts by bytes.
class SpaceBar : public QWidget {
    Q_OBJECT
public:
    explicit SpaceBar(QWidget* parent = nullptr);
    void setShares(std::vector<SpaceShare> shares);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SpaceShare> shares_;
};

class DotView : public QWidget {
    Q_OBJECT
public:
    explicit DotView(Ink ink, int size = 6, QWidget* parent = nullptr);
    void setInk(Ink ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ink ink_;
};

// One dashboard figure: a counting number over its caption.
class StatView : public QWidget {
    Q_OBJECT
public:
    explicit StatView(const std::string& caption, QWidget* parent = nullptr);
    void set(double value, bool animated = true);
    CountingLabel* number() const { return number_; }
    std::optional<double> value() const { return value_; }

private:
    CountingLabel* number_;
    InkLabel* caption_;
    std::optional<double> value_;
};

// A coloured notice with a title, a detail and one button.
class AttentionBar : public FilledView {
    Q_OBJECT
public:
    explicit AttentionBar(Ink tone = Ink::warn, const QString& symbol = QStringLiteral("exclamationmark.triangle"), QWidget* parent = nullptr);
    void show(const std::string& title, const std::string& detail, const std::string& button);
    std::function<void()> onAction;
    QString titleText() const;

private:
    InkLabel* title_;
    ElidedLabel* detail_;  // one line: a wrapped detail made the bar taller than the list
    class QPushButton* action_;
};

// The startup disk at the foot of the sidebar.
class DiskCard : public QWidget {
    Q_OBJECT
public:
    explicit DiskCard(QWidget* parent = nullptr);
    void show(std::int64_t toFree);
    // For callers that already know the disk (tests, the demo).
    void show(std::int64_t total, std::int64_t free, std::int64_t toFree);
    SpaceBar* bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpaceBar* bar_;
    InkLabel* used_;
    InkLabel* free_;
};

class Sparkline : public QWidget {
    Q_OBJECT
public:
    explicit Sparkline(QWidget* parent = nullptr);
    void setValues(std::vector<std::int64_t> values);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::int64_t> values_;
};

// The rounded tile that shows a project's kind by a symbol.
class KindIcon : public QWidget {
    Q_OBJECT
public:
    KindIcon(ProjectKind kind, int size = 28, std::optional<std::string> symbol = std::nullopt, QWidget* parent = nullptr);
    void setKind(ProjectKind kind, std::optional<std::string> symbol = std::nullopt);
    double radius() const { return radius_; }
    double symbolSize() const { return symbolSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double radius_, symbolSize_;
};

// The GitHub mark on a tile, with a tick when connected.
class GitHubBadge : public QWidget {
    Q_OBJECT
public:
    explicit GitHubBadge(int size, bool ticked = false, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ticked_;
};

namespace BrandLogo {
// The technology's own colour, else the text colour.
QColor colour(const std::string& name, const QWidget* widget);
}

// One row of the sidebar: a symbol, a title and a count.
class SidebarItem : public QWidget {
    Q_OBJECT
public:
    SidebarItem(std::optional<Sidebar::Section> section, const std::string& title, const QString& symbol, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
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
    SidebarItem* item(Sidebar::Section section) const { return items_.at(section); }
    SidebarItem* folderItem(const std::string& path) const;
    bool foldersShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::map<Sidebar::Section, SidebarItem*> items_;
    std::map<std::string, SidebarItem*> folderItems_;
    std::vector<std::string> folderOrder_;
    QVBoxLayout* folders_;
    QWidget* foldersLabel_;
    DiskCard* disk_;
};
