#pragma once
// A project's kind as a symbol on a tile.

#include "language/ProjectKind.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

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
