#pragma once
// The kit's segmented control: text segments (each with an optional leading
// symbol) in a sunken track, with a raised pill behind the chosen one that
// slides to a newly chosen segment with a slight overshoot. The owner learns
// of the user's choice through `onChange` (also when the chosen segment is
// clicked again).

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class OTSegmented : public QWidget {
public:
    static constexpr int none = -1;

    // `symbols` holds a symbol name (or nothing) per title; a list shorter
    // than the titles leaves the remaining segments without a symbol.
    OTSegmented(const QStringList& titles, std::optional<std::vector<std::optional<QString>>> symbols = std::nullopt,
                int selected = 0, QWidget* parent = nullptr);

    int selected() const { return selected_; }
    // Only stores the index: the pill follows at the next layout, the
    // titles at the next paint. `select` updates both at once.
    void setSelected(int index) { selected_ = index; }
    // Chooses a segment without calling onChange; the pill slides only from
    // one valid segment to another, and never when motion is reduced.
    void select(int index, bool animated = true);

    std::function<void(int)> onChange;

    int count() const { return static_cast<int>(buttons_.size()); }
    QAbstractButton* segment(int index) const;
    // The segment's shown title (padded) and whether it has a symbol.
    QString shownTitle(int index) const;
    bool hasSymbol(int index) const;
    // The pill: whether it shows, where it ends up, where it is now.
    bool pillVisible() const { return pillVisible_; }
    QRectF pillTarget() const { return pillTo_; }
    QRectF pillNow() const;
    double pillDuration() const { return pillDuration_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void pick(int index);
    void placePill(double duration);
    void restyle();
    void frame();

    int selected_;
    std::vector<QAbstractButton*> buttons_;
    bool pillVisible_ = false;
    QRectF pillFrom_, pillTo_;
    double pillBegin_ = 0, pillDuration_ = 0;
    bool framing_ = false;
};
