/*
 * Paints the orb as a stack of translucent layers inside a circular clip. `draw` lays down an
 * opaque background, adds glow, links, nodes and sparks as light, darkens the edge, and finishes
 * with the rims and highlights, so the order of its calls and blend modes matters. Positions come
 * from `project`, which turns a seeded network and puts it into perspective; `sparks` projects
 * again with the same width, time and energy, so its sparks agree with the nodes drawn. The cache
 * of networks in `network` is the one thing that outlives a call, and a mutex guards it.
 */
#include "ui/kit/OstrelOrb.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

namespace OstrelOrb {

namespace {

constexpr double pi = 3.14159265358979323846;

constexpr std::array<Rgb, 4> palette{{{84, 214, 230}, {110, 139, 255}, {68, 102, 230}, {91, 157, 255}}};

double clamp01(double v) { return std::min(std::max(v, 0.0), 1.0); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }

QColor rgba(const Rgb& c, double alpha) {
    return QColor::fromRgbF(static_cast<float>(c[0] / 255), static_cast<float>(c[1] / 255), static_cast<float>(c[2] / 255),
                            static_cast<float>(clamp01(alpha)));
}

struct Stop {
    double at;
    QColor color;
};

// A radial gradient between two circles about one centre, kept past its end.
// `reach` bounds what is filled: everything past the end is the end colour,
// so when that is clear only the end circle needs filling.
void radial(QPainter& p, QPointF centre, double r0, double r1, std::initializer_list<Stop> stops, const QRectF& square) {
    if (r1 <= 0) return;
    QRadialGradient g(centre, r1, centre, r0);
    g.setSpread(QGradient::PadSpread);
    for (const Stop& s : stops) g.setColorAt(s.at, s.color);
    // Only the last stop is looked at, so the list must not be empty and must end with its
    // outermost stop.
    const bool clearPastEnd = std::prev(stops.end())->color.alpha() == 0;
    const QRectF area = clearPastEnd ? QRectF(centre.x() - r1, centre.y() - r1, 2 * r1, 2 * r1) : square;
    p.fillRect(area, g);
}

// A polyline with one step per 2 degrees, and at least 8 steps. The highlight's arc of 0.34 pi
// gives 30.6, rounded up to 31 steps.
QPainterPath arcPath(QPointF centre, double radius, double from, double to) {
    QPainterPath path;
    const int steps = std::max(8, static_cast<int>(std::ceil((to - from) / (pi / 90))));
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        const QPointF pt(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    return path;
}

// Seeding from `n` makes the network the same in every run. Rejected tries use up draws too, so
// adding, dropping or reordering a draw changes every later node.
Network build(int n) {
    Network net;
    auto next = generator(n + 7);
    while (static_cast<int>(net.points.size()) < n) {
        const double a = next() * 2 - 1, b = next() * 2 - 1, c = next() * 2 - 1;
        // Keeps only points inside the unit ball, which spreads them evenly without crowding the
        // corners of the cube.
        if (a * a + b * b + c * c > 1) continue;
        // Pushes points away from the middle plane: an `a` of 0 becomes 0.07, 0.5 becomes 0.535,
        // and 1 stays 1.
        const double x = (a >= 0 ? 1 : -1) * (0.07 + 0.93 * std::abs(a));
        net.points.push_back({0.7 * x, 0.56 * b, 0.6 * c});
        // Hue follows x for four fifths and height for one fifth, so colour changes mainly from
        // side to side.
        net.hues.push_back(clamp01((b + 1) * 0.5 * 0.2 + (x + 1) * 0.5 * 0.8));
    }
    // Moves the average point to the origin, the point `project` turns about. With `n` at 0 the
    // loops do not run, so nothing is divided by zero.
    Node mean{0, 0, 0};
    for (const Node& p : net.points) {
        mean.x += p.x / n;
        mean.y += p.y / n;
        mean.z += p.z / n;
    }
    for (Node& p : net.points) {
        p.x -= mean.x;
        p.y -= mean.y;
        p.z -= mean.z;
    }
    // The smallest network is only drawn narrower than 72 px, which joins two.
    const int k = n <= 18 ? 2 : 3;
    std::vector<bool> seen(static_cast<size_t>(n) * static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        std::vector<std::pair<double, int>> others;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const Node &a = net.points[static_cast<size_t>(i)], &b = net.points[static_cast<size_t>(j)];
            const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            others.emplace_back(dx * dx + dy * dy + dz * dz, j);
        }
        // Stable, so that equally distant nodes keep their index order and the choice of
        // neighbours does not depend on the library's sort.
        std::stable_sort(others.begin(), others.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        for (int t = 0; t < std::min(k, static_cast<int>(others.size())); ++t) {
            const int j = others[static_cast<size_t>(t)].second;
            // The smaller index comes first, so a pair found from both ends has one key: with 18
            // nodes, (5, 2) and (2, 5) both give 2 * 18 + 5 = 41. The edge is then added once, and
            // a node may end up with more than `k` links.
            const size_t key = static_cast<size_t>(std::min(i, j)) * static_cast<size_t>(n) + static_cast<size_t>(std::max(i, j));
            if (seen[key]) continue;
            seen[key] = true;
            net.edges.emplace_back(i, j);
        }
    }
    return net;
}

void background(QPainter& p, double R, const QRectF& sq) {
    radial(p, {0.7 * R, 0.64 * R}, 0, 1.05 * R,
           {{0, rgba({27, 29, 44}, 1)}, {0.5, rgba({9, 10, 17}, 1)}, {1, rgba({1, 1, 3}, 1)}}, sq);
}

// `l` runs from 0.2 at rest to 0.52 with energy and breath both at 1.
void glowAndClouds(QPainter& p, double R, double time, double energy, double breath, const QRectF& sq) {
    const double l = 0.18 * energy + 0.14 * breath + 0.2;
    radial(p, {R, R}, 0, 0.85 * R,
           {{0, rgba({130, 160, 255}, l)}, {0.5, rgba({110, 139, 255}, 0.35 * l)}, {1, rgba({110, 139, 255}, 0)}}, sq);
    const std::pair<double, Rgb> clouds[] = {{0, {84, 214, 230}}, {pi, {91, 157, 255}}};
    for (const auto& [phase, colour] : clouds) {
        const double phi = phase + 0.35 * time;
        const QPointF centre(R + std::cos(phi) * R * 0.32, R + std::sin(0.8 * phi) * R * 0.22);
        radial(p, centre, 0, 0.55 * R, {{0, rgba(colour, 0.08 * energy + 0.1 + 0.06 * breath)}, {1, rgba(colour, 0)}}, sq);
    }
}

// `at` must be the projection of this same network, because edges index into it and into the hues
// alike.
void links(QPainter& p, const Network& net, const std::vector<Placed>& at, double R, double time, double energy, double breath) {
    // The floor of 0.7 takes over below a radius of about 64, where the scaled width would get too
    // thin.
    const double w0 = std::max(0.011 * R, 0.7);
    for (size_t e = 0; e < net.edges.size(); ++e) {
        const auto [ia, ib] = net.edges[e];
        const Placed &a = at[static_cast<size_t>(ia)], &b = at[static_cast<size_t>(ib)];
        const double m = (a.nearness + b.nearness) / 2;
        // Gives each edge its own phase, so the links do not sway in step.
        const double ed = 2.0 * static_cast<double>(e);
        const QPointF mid((a.x + b.x) / 2, (a.y + b.y) / 2);
        // Pulls the control point 18% of the way to the centre, then lets it sway by up to 1.2% of
        // R on each axis. The curve's middle moves half as far as its control point.
        const QPointF control = mid + (QPointF(R, R) - mid) * 0.18 +
                                QPointF(std::sin(0.9 * time + ed), std::cos(ed + 0.8 * time)) * R * 0.012;
        const double alpha = (0.42 * m * m + 0.08) * (0.25 * breath + 0.75) * (0.5 * energy + 1);
        const Rgb colour = hue((net.hues[static_cast<size_t>(ia)] + net.hues[static_cast<size_t>(ib)]) / 2);
        p.setPen(QPen(rgba(colour, alpha), (0.8 * m + 0.6) * w0, Qt::SolidLine, Qt::RoundCap));
        QPainterPath curve(QPointF(a.x, a.y));
        curve.quadTo(control, QPointF(b.x, b.y));
        p.drawPath(curve);
    }
    p.setPen(Qt::NoPen);
}

void nodes(QPainter& p, const Network& net, const std::vector<Placed>& at, double R, double time) {
    p.setPen(Qt::NoPen);
    // No sorting by depth is needed: the layers are added as light, and a sum does not depend on
    // paint order.
    for (size_t i = 0; i < at.size(); ++i) {
        const Placed& node = at[i];
        const double q = node.nearness;
        const double twinkle = 0.75 + 0.25 * std::sin(1.7 * static_cast<double>(i) + 2.3 * time);
        const Rgb colour = hue(net.hues[i]);
        const QPointF c(node.x, node.y);
        const double halo = 0.045 * R * (q + 0.5);
        p.setBrush(rgba(colour, 0.1 * q * twinkle));
        p.drawEllipse(c, halo, halo);
        const double core = std::max(0.013 * R * (q + 0.5), 0.8);
        p.setBrush(rgba(colour, (0.7 * q + 0.25) * twinkle));
        p.drawEllipse(c, core, core);
    }
}

void sparkGlows(QPainter& p, double W, double time, double energy, const QRectF& sq) {
    const double R = W / 2;
    for (const Spark& s : sparks(W, time, energy)) {
        const Rgb colour = hue(s.hue);
        const double z = s.nearness;
        radial(p, {s.x, s.y}, 0, (0.04 * z + 0.05) * R,
               {{0, rgba({255, 255, 255}, 0.55 * z + 0.2)}, {0.25, rgba(colour, 0.55 * z + 0.15)}, {1, rgba(colour, 0)}}, sq);
    }
}

// Clips to the ring between the outer circle and one `inset` further in, then sweeps the colour
// round it in 180 wedges of 2 degrees.
void rim(QPainter& p, double W, double inset, double alpha) {
    const double R = W / 2;
    p.save();
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(QRectF(0, 0, W, W));
    ring.addEllipse(QRectF(inset, inset, W - 2 * inset, W - 2 * inset));
    p.setClipPath(ring, Qt::IntersectClip);
    // Neighbouring wedges share an edge exactly. Without antialiasing a pixel on it belongs to one
    // wedge and is not blended twice.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int j = 0; j < 180; ++j) {
        const double f = j / 180.0;
        const double c = 4 * f;
        // Four colour spans make up the turn, the last leading back to the first colour so the
        // loop closes. Wedge 50 has c = 1.11, so it lies 11% of the way from colour 1 to colour 2.
        const int k = static_cast<int>(c) % 4;
        const Rgb& from = palette[static_cast<size_t>(k)];
        const Rgb& to = palette[static_cast<size_t>((k + 1) % 4)];
        const double t = c - std::floor(c);
        const Rgb colour{lerp(from[0], to[0], t), lerp(from[1], to[1], t), lerp(from[2], to[2], t)};
        const double theta = 2 * pi * f + pi / 2;
        QPainterPath wedge;
        wedge.moveTo(R, R);
        // The corners lie at twice the radius, so the wedge's straight outer side stays outside
        // the circle and the clip shapes the rim.
        wedge.lineTo(R + W * std::cos(theta), R + W * std::sin(theta));
        wedge.lineTo(R + W * std::cos(theta + pi / 90), R + W * std::sin(theta + pi / 90));
        wedge.closeSubpath();
        p.fillPath(wedge, rgba(colour, alpha));
    }
    p.restore();
}

void highlights(QPainter& p, double R) {
    p.save();
    p.translate(0.7 * R, 0.54 * R);
    p.rotate(-0.6 * 180 / pi);
    // Scaling comes last so that it flattens the spot along its tilted axis: the circle of 0.5 R
    // becomes an ellipse 0.5 R by 0.21 R.
    p.scale(1, 0.42);
    // The empty square is never used, because a ramp that ends clear fills only its own circle.
    radial(p, {0, 0}, 0, 0.5 * R,
           {{0, rgba({255, 255, 255}, 0.2)}, {0.5, rgba({255, 255, 255}, 0.06)}, {1, rgba({255, 255, 255}, 0)}}, {});
    p.restore();
    p.setPen(QPen(rgba({255, 255, 255}, 0.22), std::max(0.018 * R, 1.0), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles grow clockwise on this y-down square: 1.08 pi to 1.42 pi is the upper left.
    p.drawPath(arcPath({R, R}, 0.9 * R, 1.08 * pi, 1.42 * pi));
    p.setPen(Qt::NoPen);
    radial(p, {0.62 * R, 0.56 * R}, 0, 0.07 * R, {{0, rgba({255, 255, 255}, 0.55)}, {1, rgba({255, 255, 255}, 0)}}, {});
}

}  // namespace

std::function<double()> generator(int seed) {
    // Held by shared pointer, so copies of the returned function continue one sequence instead of
    // each starting over.
    auto state = std::make_shared<std::uint32_t>(static_cast<std::uint32_t>(seed));
    return [state] {
        std::uint32_t t = (*state += 0x6D2B79F5u);
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
    };
}

// The reference stays good after the lock is released: entries are never removed, and a map does
// not move its elements on insertion. Building happens under the lock, so a count is built only
// once. A negative count gets an empty network.
const Network& network(int nodes) {
    static std::mutex guard;
    static std::map<int, Network> networks;
    std::lock_guard lock(guard);
    auto it = networks.find(nodes);
    if (it == networks.end()) it = networks.emplace(nodes, build(std::max(nodes, 0))).first;
    return it->second;
}

// The limits belong to the larger plan: 72 gives 34 nodes and 180 gives 68. `build` derives its
// neighbour count from the node count alone, so a change to `neighbours` must be made there too.
Plan plan(double width) {
    if (width < 72) return {18, 2, 3};
    if (width < 180) return {34, 3, 7};
    return {68, 3, 16};
}

Rgb hue(double value) {
    if (std::isnan(value)) value = 0;
    // Stopping at 0.9999 keeps `i` at 2 or less, so `i + 1` stays inside the palette. A value of
    // 0.5 gives v = 1.5, halfway between colours 1 and 2.
    const double v = 3 * std::min(std::max(value, 0.0), 0.9999);
    const int i = static_cast<int>(v);
    const double t = v - i;
    const Rgb& a = palette[static_cast<size_t>(i)];
    const Rgb& b = palette[static_cast<size_t>(i + 1)];
    return {lerp(a[0], b[0], t), lerp(a[1], b[1], t), lerp(a[2], b[2], t)};
}

std::vector<Placed> project(double width, double time, double energy) {
    const double R = width / 2;
    const Network& net = network(plan(width).nodes);
    // The angle is worked out from `time` rather than accumulated, which keeps frames independent
    // of each other.
    const double a = (0.25 * energy + 0.22) * time;
    const double b = std::sin(0.3 * time) * 0.16;
    std::vector<Placed> out;
    out.reserve(net.points.size());
    for (const Node& n : net.points) {
        const double x1 = n.x * std::cos(a) + n.z * std::sin(a);
        const double z1 = n.z * std::cos(a) - n.x * std::sin(a);
        const double y1 = n.y * std::cos(b) - z1 * std::sin(b);
        const double d = z1 * std::cos(b) + n.y * std::sin(b);
        // A positive `d` is farther away: 0.5 gives a scale of 0.83 and a nearness of 0.25, while
        // -0.5 gives 1.27 and 0.75.
        const double s = 1 / (1 + 0.42 * d);
        out.push_back({R + R * s * x1, R + R * s * y1, (1 - d) * 0.5});
    }
    return out;
}

std::vector<Spark> sparks(double width, double time, double energy) {
    const Plan pl = plan(width);
    const Network& net = network(pl.nodes);
    const std::vector<Placed> at = project(width, time, energy);
    const auto count = static_cast<long long>(net.edges.size());
    std::vector<Spark> out;
    // Must come before the edge arithmetic below, which takes a remainder by `count`.
    if (count == 0) return out;
    auto next = generator(3 * pl.nodes);  // fresh every frame: each frame replays the same draws
    for (int i = 0; i < pl.sparks; ++i) {
        const double r1 = next(), r2 = next(), r3 = next();
        const auto e0 = static_cast<long long>(static_cast<double>(count) * r1);
        // Each spark covers 0.35 to 0.85 edges per second, and `r2` staggers the starts.
        const double s = (0.5 * r3 + 0.35) * time + r2;
        // Whole edges already run; each one moves the spark on by 7 edge numbers. With 40 edges
        // and e0 = 5, F = 3 gives edge 26, and F = -1 gives 38.
        const double F = std::floor(s);
        // A negative time would give a negative edge number: fold it back in.
        const long long edge = ((7 * static_cast<long long>(F) + e0) % count + count) % count;
        const double t = s - F;
        const auto [ia, ib] = net.edges[static_cast<size_t>(edge)];
        const Placed &a = at[static_cast<size_t>(ia)], &b = at[static_cast<size_t>(ib)];
        out.push_back({static_cast<int>(edge), t, lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.nearness, b.nearness, t),
                       lerp(net.hues[static_cast<size_t>(ia)], net.hues[static_cast<size_t>(ib)], t)});
    }
    return out;
}

void draw(QPainter& p, const QRectF& rect, bool yDown, double time, double energy) {
    const double W = rect.width();
    // Written this way round so that a NaN width is turned away too.
    if (!(W > 0)) return;
    const double R = W / 2;
    const QRectF sq(0, 0, W, W);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (yDown) {
        p.translate(rect.left(), rect.top());
    } else {
        // With y pointing up, `bottom()` (top plus height) is the visually upper edge. The orb
        // hangs down from there once the axis is flipped.
        p.translate(rect.left(), rect.bottom());
        p.scale(1, -1);
    }
    QPainterPath circle;
    circle.addEllipse(sq);
    // Intersecting keeps whatever clip the caller had set.
    p.setClipPath(circle, Qt::IntersectClip);
    const double breath = std::sin(1.1 * time) * 0.5 + 0.5;

    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    background(p, R, sq);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    glowAndClouds(p, R, time, energy, breath, sq);
    const Network& net = network(plan(W).nodes);
    const std::vector<Placed> at = project(W, time, energy);
    links(p, net, at, R, time, energy, breath);
    nodes(p, net, at, R, time);
    sparkGlows(p, W, time, energy, sq);
    // Darkening needs normal blending, as adding black changes nothing. It follows the network so
    // that outlying nodes dim as well, and precedes the rims so that they stay bright.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    radial(p, {R, R}, 0.5 * R, R, {{0, QColor(0, 0, 0, 0)}, {0.75, rgba({0, 0, 0}, 0.45)}, {1, rgba({0, 0, 0}, 0.8)}}, sq);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    rim(p, W, 0.1 * R, 0.1 * energy + 0.05 * breath + 0.07);
    rim(p, W, std::max(0.022 * R, 1.0), 0.2 * energy + 0.15 * breath + 0.4);
    radial(p, {R, 1.95 * R}, 0, 0.7 * R, {{0, rgba({84, 214, 230}, 0.06 * breath + 0.12)}, {1, rgba({84, 214, 230}, 0)}}, sq);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    highlights(p, R);
    p.restore();
}

QImage image(int pixels, double time) {
    if (pixels <= 0) return {};
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return {};
    // A new QImage has undefined contents, and the corners outside the circle are never painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    // A QImage is y-down already, so its top row is the top of the orb.
    draw(p, QRectF(0, 0, pixels, pixels), true, time, 0);
    return img;
}

}  // namespace OstrelOrb
