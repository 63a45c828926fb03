#include "ui/views/StatView.h"

#include "language/L.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"
#include "ui/views/rules/ViewRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

StatView::StatView(const std::string& caption, QWidget* parent) : QWidget(parent) {
    number_ = new CountingLabel(OTType::number(15, QFont::DemiBold));
    caption_ = UI::label(caption, OTType::small(), Ink::text3);
    caption_->setPrefersOneLine(true);
    auto* line = UI::hairline(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(OTSpace::l));
    layout->addWidget(line);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(number_);
    col->addWidget(caption_);
    // Numbers of a row line up whatever their captions' heights.
    col->addStretch(1);
    layout->addLayout(col, 1);
    setAccessibleName(caption_->text());
}

void StatView::set(double v, bool animated) {
    if (!(value_ && *value_ == v)) number_->set(v, animated && value_.has_value());
    value_ = v;
    setAccessibleName(caption_->text() + u": "_s + qs(L::digits(number_->format(v))));
}

namespace {
constexpr int gridSpacing = 16, rowSpacing = 12;

int heightAt(const QWidget* figure, int width) {
    return figure->hasHeightForWidth() ? figure->heightForWidth(width) : figure->sizeHint().height();
}
}  // namespace

StatGridView::StatGridView(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StatGridView::add(QWidget* figure) {
    figure->setParent(this);
    figures_.push_back(figure);
    updateGeometry();
}

std::vector<QWidget*> StatGridView::shown() const {
    std::vector<QWidget*> shown;
    for (QWidget* f : figures_)
        if (!f->isHidden()) shown.push_back(f);
    return shown;
}

int StatGridView::perRow(int width) const {
    std::vector<int> widths;
    for (QWidget* f : shown()) widths.push_back(f->sizeHint().width());
    return StatGrid::perRow(widths, gridSpacing, width);
}

int StatGridView::place(int width, bool apply) const {
    const auto figures = shown();
    if (figures.empty()) return 0;
    const int per = perRow(width);
    std::vector<int> wanted;
    for (QWidget* f : figures) wanted.push_back(f->sizeHint().width());
    auto columns = StatGrid::columnWidths(wanted, per);
    // Alone in its row and still too wide, a figure takes the row and wraps.
    if (per == 1) columns[0] = width;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (std::size_t first = 0; first < figures.size(); first += columns.size()) {
        int rowHeight = 0;
        for (std::size_t c = 0; c < columns.size() && first + c < figures.size(); ++c)
            rowHeight = std::max(rowHeight, heightAt(figures[first + c], columns[c]));
        int x = 0;
        for (std::size_t c = 0; c < columns.size() && first + c < figures.size(); ++c) {
            if (apply) {
                const QRect logical(x, y, columns[c], rowHeight);
                figures[first + c]->setGeometry(rtl ? QRect(width - logical.right() - 1, y, columns[c], rowHeight) : logical);
            }
            x += columns[c] + gridSpacing;
        }
        y += rowHeight + rowSpacing;
    }
    return y - rowSpacing;
}

int StatGridView::heightForWidth(int width) const { return place(width, false); }

QSize StatGridView::sizeHint() const {
    int width = 0;
    for (QWidget* f : shown()) width += f->sizeHint().width() + gridSpacing;
    width = std::max(0, width - gridSpacing);
    return {width, heightForWidth(width)};
}

// Any width will do: the figures go into more rows.
QSize StatGridView::minimumSizeHint() const { return {0, 0}; }

bool StatGridView::event(QEvent* event) {
    // A figure changed its wish (a number grew, one was hidden or shown).
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place(width(), true);
    }
    if (event->type() == QEvent::LayoutDirectionChange) place(width(), true);
    return QWidget::event(event);
}

void StatGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}
