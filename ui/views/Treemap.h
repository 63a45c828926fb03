#pragma once
// The treemap of project sizes: grey tiles whose striped accent part, rising
// from the bottom, is what can be freed. Layout, labels and hit-testing are
// the plain rules of TreemapLayout; this widget paints and tracks the pointer.

#include "ui/kit/OT.h"
#include "ui/views/rules/TreemapLayout.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OTData {
const OT::Pair& d1();
const OT::Pair& d2();
const OT::Pair& d3();
const OT::Pair& d4();
const OT::Pair& d5();
const OT::Pair& grey();
}  // namespace OTData

class Treemap : public QWidget {
    Q_OBJECT
public:
    explicit Treemap(QWidget* parent = nullptr);
    void show(const std::vector<TreemapLayout::Item>& items, bool animated);
    std::function<void(const std::optional<std::string>&)> onHover;

    const std::vector<TreemapLayout::Item>& items() const { return items_; }
    struct Tile {
        TreemapLayout::Item item;
        QRectF rect;
        bool label = false;     // the name shows
        bool nameOnly = false;  // without the size line under it
        double nameHeight = 0;  // the name's lines, as painted
        QString name{};         // as painted: cut with "…" when its tile is narrower
    };
    const std::vector<Tile>& tiles() const { return tiles_; }
    std::optional<int> hovered() const { return hovered_; }
    bool playing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild(bool animated);
    void hover(std::optional<int> index);
    void paintTile(QPainter& p, const Tile& tile, int index, double now);
    std::vector<TreemapLayout::Item> items_;
    std::vector<Tile> tiles_;
    std::optional<int> hovered_;
    bool played_ = false;
    bool pending_ = false;
    double startedAt_ = -1;  // kit clock time of the entrance; negative: still
};
