#pragma once
// A titled dialog body for anything richer than an alert: a title, an
// optional help line, the caller's content and a footer of buttons (extra
// buttons leading, then Cancel and the main action trailing). Shown
// window-modal on a window or as a free-standing centred panel; answers once.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class OTButton;
class OTTextLabel;
class QHBoxLayout;

class OTSheet : public QWidget {
public:
    static double clampWidth(double width);  // 480...720

    explicit OTSheet(const QString& title, const std::optional<QString>& help = std::nullopt, QWidget* content = nullptr,
                     const std::optional<QString>& action = std::nullopt, const std::optional<QString>& cancel = cancelWord(),
                     bool destructive = false, const std::vector<OTButton*>& extra = {}, double width = 600);
    ~OTSheet() override;

    OTTextLabel* titleLabel() const { return title_; }
    OTButton* primary() const { return primary_; }
    OTButton* cancelButton() const { return cancel_; }
    // Footer order: extra buttons, then cancel, then the action.
    QStringList buttonTitles() const;
    // Shows the sheet; `done` runs once, later: true for the action, false for cancel.
    void present(QWidget* on, std::function<void(bool)> done);
    // The panel while the sheet is up.
    QWidget* panel() const { return panel_; }
    void answer(bool value);
    static QString cancelWord();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    OTTextLabel* title_;
    QHBoxLayout* footer_;
    OTButton* primary_ = nullptr;
    OTButton* cancel_ = nullptr;
    bool destructive_;
    QWidget* panel_ = nullptr;
    std::function<void(bool)> answer_;
    std::vector<OTButton*> footerButtons_;
};
