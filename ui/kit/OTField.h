#pragma once
// The kit's single-line text entry: a sunken rounded field that draws its own
// focus border (accent, 1.5 px) and keeps its text 10 px from either edge,
// centred vertically. A disabled field shows at half opacity.

#include <QLineEdit>

class OTField : public QLineEdit {
public:
    explicit OTField(const QString& placeholder = {}, const QString& text = {}, bool secure = false, QWidget* parent = nullptr);
    bool isSecure() const { return echoMode() == QLineEdit::Password; }
    bool isFocused() const { return editing_; }
    // The border the field paints now: width and colour.
    double borderWidth() const { return editing_ ? 1.5 : 1; }
    QColor borderColor() const;
    static constexpr int fieldHeight = 32;
    static constexpr int textInset = 10;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    bool editing_ = false;
};
