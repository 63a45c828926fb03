#pragma once
// The dashboard above the list and its places: the two notice bars, then the
// headline (the bytes safe to free, what they are of, a sentence about them),
// the stat cards with the freed-so-far sparkline and the treemap with its
// hover sentence. It owns these widgets and shows one DashboardFigures at a time;
// what the window does when a bar's button is pressed leaves through the
// closures. Main thread only.

#include "ui/views/rules/DashboardFigures.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class AttentionBar;
class CountingLabel;
class ElidedLabel;
class QSpacerItem;
class QStackedLayout;
class QVBoxLayout;
class FigureGrid;
class InkLabel;
class Sparkline;
class StatView;
class Treemap;

class DashboardView : public QWidget {
    Q_OBJECT
public:
    // `places` fills the room under the headline (the list and the pages of
    // places); the dashboard takes it into its own layout.
    explicit DashboardView(QWidget* places, QWidget* parent = nullptr);

    void show(const DashboardFigures& shown, bool animated);
    // The headline belongs to the overview; other places show without it.
    void setHeadlineVisible(bool visible);

    std::function<void()> onAttention;  // the unsaved-work bar's button
    std::function<void()> onDocker;     // the Docker bar's button

    Treemap* treemap() const { return treemap_; }
    CountingLabel* heroNumber() const { return heroNumber_; }
    QString heroOfText() const;
    // Rebuildable, not pushed, no remote, duplicates, freed so far.
    std::vector<StatView*> statViews() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static int mapWidth(int dashboardWidth);
    static int mapHeight(int dashboardHeight);
    // What the list under the headline keeps before the headline draws
    // together: its column headings, three rows and the footer.
    static constexpr int listRoom = 240;
    static constexpr int shortMapHeight = 120;
    void fitHeadline();
    void setRoomy(bool roomy);
    QWidget* buildHeadline();
    FigureGrid* buildStats();

    AttentionBar* attention_ = nullptr;
    AttentionBar* dockerBar_ = nullptr;
    QWidget* hero_ = nullptr;
    CountingLabel* heroNumber_ = nullptr;
    InkLabel* heroOf_ = nullptr;
    InkLabel* heroDetail_ = nullptr;
    ElidedLabel* hoverLine_ = nullptr;
    QStackedLayout* keyOrHover_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    QSpacerItem* afterOf_ = nullptr;
    QSpacerItem* afterKey_ = nullptr;
    FigureGrid* stats_ = nullptr;
    QString heroOfWhole_, heroOfShort_;
    bool roomy_ = false;
    bool refitting_ = false;
    Treemap* treemap_ = nullptr;
    StatView* rebuildStat_ = nullptr;
    StatView* notPushedStat_ = nullptr;
    StatView* noRemoteStat_ = nullptr;
    StatView* duplicateStat_ = nullptr;
    StatView* freedStat_ = nullptr;
    QWidget* freedCard_ = nullptr;
    Sparkline* freedLine_ = nullptr;
};
