#pragma once
// A small line of values over time, drawn in the accent colour.

#include <QWidget>

#include <cstdint>
#include <vector>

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
