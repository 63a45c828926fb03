#pragma once
// Name tags as pills flowing into rows of a given width, with a quiet
// "+<n>" pill for those past the limit. The rows are made once, at
// construction, from the pills' own widths.

#include <QWidget>

#include <string>
#include <vector>

class TagFlow : public QWidget {
    Q_OBJECT
public:
    TagFlow(const std::vector<std::string>& tags, int width, bool centred = false, std::size_t limit = 8,
            QWidget* parent = nullptr);
    // One pill.
    static QWidget* tag(const std::string& text, bool quiet = false);
    // The pills in order, the "+<n>" one included (tests and pictures).
    const std::vector<QWidget*>& pills() const { return pills_; }
    int rowCount() const { return rows_; }

private:
    std::vector<QWidget*> pills_;
    int rows_ = 0;
};
