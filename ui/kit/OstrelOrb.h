#pragma once
// The family's large animated emblem: a dark glass sphere holding a turning
// network of coloured nodes joined by curved links, with sparks running along
// them, a colour-cycling rim, a vignette and glossy highlights.
//
// Stateless: the same width, time and energy always give the same picture.
// Every colour is fixed here; nothing depends on the kit's palette or looks.
// All geometry is in the orb's own square, origin at its top-left, y down.

#include <QImage>
#include <QRectF>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace OstrelOrb {

// Draws one frame into the circle inscribed in the square of `rect`'s width,
// starting at its top-left corner (the height is not consulted). `yDown` is
// false only when the caller has turned the painter's y axis upwards; the
// picture then still shows the orb upright. `time` in seconds drives every
// motion; `energy` (0...1) brightens the glow and links and speeds the spin.
// The painter's state is the same afterwards.
void draw(QPainter& painter, const QRectF& rect, bool yDown, double time, double energy = 0);

// A `pixels` square frame whose top row shows the top of the orb; a null
// image when no bitmap can be made (0 pixels or fewer).
QImage image(int pixels, double time = 2.4);

// --- The pieces a frame is made of (tests check them against worked figures) ---

// Mulberry32 from the seed's bit pattern: each call yields the next draw in [0, 1).
std::function<double()> generator(int seed);

struct Node {
    double x, y, z;
};
struct Network {
    std::vector<Node> points;  // centred
    std::vector<double> hues;  // a place on the ramp per node, 0...1
    std::vector<std::pair<int, int>> edges;
};
// The network of `nodes` nodes, built once per count and kept for the process
// (safe to call from several threads). 18 nodes join 2 nearest neighbours,
// larger networks 3, as the widths that select them ask.
const Network& network(int nodes);

// What a width asks for.
struct Plan {
    int nodes;
    int neighbours;
    int sparks;
};
Plan plan(double width);

using Rgb = std::array<double, 3>;  // 0...255 per channel
// The colour ramp through the four palette colours; `value` clamped to 0...0.9999.
Rgb hue(double value);

// A node where the frame puts it: its point on screen and how near it is.
struct Placed {
    double x, y;
    double nearness;
};
std::vector<Placed> project(double width, double time, double energy);

// A spark at a moment: the edge it runs on, how far along, where it is.
struct Spark {
    int edge;
    double along;
    double x, y;
    double nearness;
    double hue;
};
std::vector<Spark> sparks(double width, double time, double energy);

}  // namespace OstrelOrb
