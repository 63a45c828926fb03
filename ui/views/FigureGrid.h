#pragma once
// A grid of small figures that takes as many rows as its width needs.

#include <QWidget>

#include <vector>

// Small figures (the dashboard's numbers, a colour key's entries) in one
// row when each has the width it would like there, else in as few rows as
// give it, lined up in columns; leading-aligned and mirrored in
// right-to-left. Its height follows its width.
class FigureGrid : public QWidget {
    Q_OBJECT
public:
    explicit FigureGrid(int spacing = 16, int rowSpacing = 12, QWidget* parent = nullptr);
    // Takes the figure.
    void add(QWidget* figure);
    void setRowSpacing(int rowSpacing);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QWidget*> shown() const;
    int perRow(int width) const;
    // Lays the figures out at `width` (moving them when `apply`); the height taken.
    int place(int width, bool apply) const;
    std::vector<QWidget*> figures_;
    int spacing_, rowSpacing_;
};
