#pragma once
// The kit's activity indicator: glowing points on a slowly turning sphere,
// joined to their nearest neighbours, behind a soft halo, with a comet-like
// ring. `assemble`: the points fly in, then links and ring fade in;
// `progress`: points and ring show a known fraction; `spin`: everything at
// once, every spinner in step. The frame timer runs on the kit's clock only
// while the orb can be seen and motion is allowed.

#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

class OTOrbLoader : public QWidget {
public:
    enum class Mode { assemble, progress, spin };
    struct Point {
        double x, y, z;  // on a sphere of radius 0.82
        double fx, fy;   // scattered start, in orb radii from the centre
        double d;        // arrival lag
    };
    struct Link {
        int a, b;
        double phase;
    };

    explicit OTOrbLoader(double size, Mode mode = Mode::assemble, QWidget* parent = nullptr);
    ~OTOrbLoader() override;

    Mode mode() const { return mode_; }
    void setMode(Mode mode);  // replays from t = 0 (spin: from the shared epoch)
    double progress() const { return progress_; }
    void setProgress(double value);  // clamped to 0...1; not a number: 0
    bool onAccent() const { return onAccent_; }
    void setOnAccent(bool on);
    int frames() const { return frames_; }
    bool isRunning() const { return running_; }
    void restart();
    void pause();
    void resume();

    const std::vector<Point>& points() const { return points_; }
    const std::vector<Link>& links() const { return links_; }
    // The clock reading a frame is drawn at (10 while motion is reduced).
    double clock() const;
    // Frames per second for a width: 30 from 40 px, else 15.
    static int fps(double width);

    // One frame's geometry, for painting and tests.
    struct Envelopes {
        double a, b, c;
    };
    Envelopes envelopes(double t) const;
    struct Node {
        double x, y, depth, k;
    };
    std::vector<Node> project(double t, double width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void run();
    void tick(int generation);
    bool canRun() const;

    Mode mode_;
    double progress_ = 0;
    bool onAccent_ = false;
    std::vector<Point> points_;
    std::vector<Link> links_;
    double start_;
    std::optional<double> frozen_;
    int frames_ = 0;
    bool running_ = false;
    int generation_ = 0;
};
