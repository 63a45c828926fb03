#pragma once
// The kit's recording strip: a pulsing red dot, level bars that scroll in
// from the trailing side as levels arrive, an elapsed-time clock, a stop
// button and an optional done button. 40 px high; the width is the owner's.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class OTButton;
class OTIconButton;
class OTTextLabel;

class OTVoiceBar : public QWidget {
public:
    // `count` bars; below one is refused (std::invalid_argument): a bar
    // without bars has no level to drop and no step to divide by.
    explicit OTVoiceBar(int count = 36, const std::optional<QString>& done = std::nullopt, QWidget* parent = nullptr);
    ~OTVoiceBar() override;

    OTIconButton* stopButton() const { return stop_; }
    OTButton* doneButton() const { return done_; }
    std::function<void()> onStop;
    std::function<void()> onDone;

    // Starts (or restarts) recording: clock from zero, levels cleared, dot pulsing.
    void start();
    // Drops the oldest level and adds min(level, 1), at least 0.04.
    void push(double level);
    // Stops the clock and the pulse; the elapsed time stays shown.
    void finishClock();
    const std::vector<double>& levels() const { return levels_; }
    QString clockText() const;

    // -50 dB and below: 0; 0 dB and above: 1.
    static double level(float decibels);
    // "m:ss" for whole seconds.
    static QString clock(int seconds);

    struct Bar {
        QRectF rect;  // left-to-right coordinates
        double opacity;
    };
    // The dot and bars as laid out now (heights mid-animation while a push
    // settles); empty when the strip is too narrow (26 px or less left of the clock).
    std::vector<Bar> bars() const;
    QRectF dotRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void place();
    double span() const;

    int count_;
    std::vector<double> levels_;
    std::vector<double> from_;
    double pushedAt_ = -1;
    double started_;
    bool recording_ = false;
    int generation_ = 0;
    QWidget* dot_;
    OTTextLabel* time_;
    OTIconButton* stop_;
    OTButton* done_ = nullptr;
};
