#pragma once
// The panel that takes a versions dialog's place while one job of the
// versions tool runs: the progress orb with the job's title and the tool's
// latest line, a short scramble of hexadecimal digits settling into dots
// while the tool seals data ("Locking ..."), and at the end a tile with the
// verdict. The tool's progress words choose the orb's position and the
// tile's symbol. GUI thread only; the job frame hands lines over from the
// tool's thread.

#include "ui/views/rules/Ink.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

class InkLabel;
class OTOrbLoader;
class QTimer;
class SymbolView;

class WorkingView : public QWidget {
    Q_OBJECT
public:
    WorkingView();

    // A job that has just begun (also from any later state).
    void start(const std::string& title, const std::string& detail);
    // One progress line of the tool, as it came.
    void note(const std::string& line);
    void finish(const std::string& title, const std::string& detail);
    void fail(const std::string& title, const std::string& detail);
    // The job ended without a verdict: the tile shows the last line's symbol.
    void stop();

    // What is on screen, for the dialogs' tests and pictures.
    QString titleText() const;
    QString symbolName() const;
    double progress() const;
    bool tileShown() const;
    bool locking() const;

    // The locking effect's frames: every 30 ms, settling on the fifth.
    static constexpr int lockFrames = 5;
    static constexpr int lockInterval = 30;

private:
    void setTile(const QString& symbol, Ink tint, Ink fill, double fillAlpha = 1);
    void lockOne(const QString& rest);
    void stopLocking();
    void showTile();

    QWidget* tile_ = nullptr;
    SymbolView* symbol_ = nullptr;
    InkLabel* title_ = nullptr;
    InkLabel* detail_ = nullptr;
    InkLabel* cipher_ = nullptr;
    OTOrbLoader* orb_ = nullptr;
    QPointer<QTimer> scramble_;
};
