/*
 * Arranges child figures in rows and aligned columns by hand, without a QLayout. One routine,
 * place, does both the measuring and the moving: heightForWidth runs it without applying, while
 * resizes, layout requests, direction changes and a new row spacing run it with geometry applied.
 * Hidden figures are left out of both, so the rest close up.
 */
#include "ui/views/FigureGrid.h"

#include "ui/views/rules/ViewRules.h"

#include <QEvent>

#include <algorithm>

namespace {

int heightAt(const QWidget* figure, int width) {
    return figure->hasHeightForWidth() ? figure->heightForWidth(width) : figure->sizeHint().height();
}
}  // namespace

FigureGrid::FigureGrid(int spacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), spacing_(spacing), rowSpacing_(rowSpacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FigureGrid::add(QWidget* figure) {
    figure->setParent(this);
    figures_.push_back(figure);
    updateGeometry();
}

void FigureGrid::setRowSpacing(int rowSpacing) {
    if (rowSpacing == rowSpacing_) return;
    rowSpacing_ = rowSpacing;
    updateGeometry();
    // A new spacing need not change the grid's size, and then no resize event comes to move the
    // figures.
    place(width(), true);
}

std::vector<QWidget*> FigureGrid::shown() const {
    std::vector<QWidget*> shown;
    for (QWidget* f : figures_)
        if (!f->isHidden()) shown.push_back(f);
    return shown;
}

int FigureGrid::perRow(int width) const {
    std::vector<int> widths;
    for (QWidget* f : shown()) widths.push_back(f->sizeHint().width());
    return GridRows::perRow(widths, spacing_, width);
}

int FigureGrid::place(int width, bool apply) const {
    const auto figures = shown();
    if (figures.empty()) return 0;
    const int per = perRow(width);
    std::vector<int> wanted;
    for (QWidget* f : figures) wanted.push_back(f->sizeHint().width());
    auto columns = GridRows::columnWidths(wanted, per);
    // Alone in its row and still too wide, a figure takes the row and wraps.
    if (per == 1) columns[0] = width;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (std::size_t first = 0; first < figures.size(); first += columns.size()) {
        // The row's height has to be known before any figure in it is placed, as all of them get
        // the same height.
        int rowHeight = 0;
        for (std::size_t c = 0; c < columns.size() && first + c < figures.size(); ++c)
            rowHeight = std::max(rowHeight, heightAt(figures[first + c], columns[c]));
        int x = 0;
        for (std::size_t c = 0; c < columns.size() && first + c < figures.size(); ++c) {
            if (apply) {
                const QRect logical(x, y, columns[c], rowHeight);
                // QRect::right() is x + width - 1, hence the extra 1: in a grid 300 wide, a figure
                // at x 0 and 100 wide has right 99 and lands at 200, flush with the right edge.
                figures[first + c]->setGeometry(rtl ? QRect(width - logical.right() - 1, y, columns[c], rowHeight) : logical);
            }
            x += columns[c] + spacing_;
        }
        y += rowHeight + rowSpacing_;
    }
    // The loop adds a gap after the last row too: two rows of 40 with a gap of 12 reach 104, and
    // the height is 92.
    return y - rowSpacing_;
}

int FigureGrid::heightForWidth(int width) const { return place(width, false); }

QSize FigureGrid::sizeHint() const {
    int width = 0;
    for (QWidget* f : shown()) width += f->sizeHint().width() + spacing_;
    // With nothing shown the sum is 0, and taking off the gap would go below it.
    width = std::max(0, width - spacing_);
    return {width, heightForWidth(width)};
}

// Any width will do: the figures go into more rows.
QSize FigureGrid::minimumSizeHint() const { return {0, 0}; }

bool FigureGrid::event(QEvent* event) {
    // A figure changed its wish (a number grew, one was hidden or shown).
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place(width(), true);
    }
    if (event->type() == QEvent::LayoutDirectionChange) place(width(), true);
    return QWidget::event(event);
}

void FigureGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}
