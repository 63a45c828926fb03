#pragma once
// The notice above the project list.

#include "ui/views/Labels.h"
#include "ui/views/Theme.h"

#include <functional>
#include <string>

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
