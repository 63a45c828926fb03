/*
 * Pins the orb drawing from its seeded number generator up to finished pixels. The first tests
 * check the stages that feed the picture: the generator, the network, the plan for a width,
 * projected nodes, sparks and the colour ramp. The later ones render through image or draw and
 * compare pixels. Time and energy are plain arguments, so no test waits or advances a clock. Many
 * expected figures are literals, so changing the seed, the way the network is built or the order
 * of its edges fails here.
 */
#include "kit_test_support.h"

#include "ui/kit/OstrelOrb.h"

#include <QPainter>

#include <cmath>

using namespace kit_test;

namespace {

using NetworkOrb = KitTest;

// Unweighted channel sum from 0 to 765. Alpha is ignored, and a fully transparent pixel reads as
// black, so it adds nothing.
double brightness(const QColor& c) { return c.red() + c.green() + c.blue(); }

// The sum grows with the pixel count, so compare only images of the same size.
double totalLight(const QImage& img) {
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) sum += brightness(img.pixelColor(x, y));
    return sum;
}

QImage drawn(QSize size, const QRectF& rect, double time, double energy = 0) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this fill the alpha checks and whole-image
    // comparisons would read garbage.
    img.fill(Qt::transparent);
    QPainter p(&img);
    OstrelOrb::draw(p, rect, true, time, energy);
    return img;
}

TEST_F(NetworkOrb, TheGeneratorIsMulberry32) {
    auto next = OstrelOrb::generator(25);
    // 5e-7 is half a unit in the sixth decimal, so each draw must agree with all six digits
    // written.
    EXPECT_NEAR(next(), 0.597937, 5e-7);
    EXPECT_NEAR(next(), 0.829290, 5e-7);
    EXPECT_NEAR(next(), 0.574899, 5e-7);
    // Each generator keeps its own state.
    auto again = OstrelOrb::generator(25);
    EXPECT_NEAR(again(), 0.597937, 5e-7);
}

TEST_F(NetworkOrb, NetworksMatchTheWorkedFigures) {
    EXPECT_EQ(OstrelOrb::network(18).edges.size(), 23u);
    EXPECT_EQ(OstrelOrb::network(34).edges.size(), 60u);
    EXPECT_EQ(OstrelOrb::network(68).edges.size(), 130u);
    const auto& small = OstrelOrb::network(18);
    ASSERT_EQ(small.points.size(), 18u);
    EXPECT_NEAR(small.points[0].x, 0.2164, 5e-5);
    EXPECT_NEAR(small.points[0].y, 0.3869, 5e-5);
    EXPECT_NEAR(small.points[0].z, 0.1204, 5e-5);
    EXPECT_NEAR(small.hues[0], 0.6667, 5e-5);
    using E = std::pair<int, int>;
    // Order is checked as well as content: {0, 9} comes before {0, 5}. Sparks name their edge by
    // index, so reordering the list would send them along other edges.
    const std::vector<E> first(small.edges.begin(), small.edges.begin() + 4);
    EXPECT_EQ(first, (std::vector<E>{{0, 9}, {0, 5}, {1, 3}, {1, 15}}));
    // Centred: the nodes' mean is the origin.
    double mx = 0, my = 0, mz = 0;
    for (const auto& n : OstrelOrb::network(68).points) {
        mx += n.x;
        my += n.y;
        mz += n.z;
    }
    // The sums are compared instead of the means, since a zero sum gives a zero mean. 1e-9 leaves
    // room for rounding over 68 additions.
    EXPECT_NEAR(mx, 0, 1e-9);
    EXPECT_NEAR(my, 0, 1e-9);
    EXPECT_NEAR(mz, 0, 1e-9);
    // Built once: the same object every time.
    EXPECT_EQ(&OstrelOrb::network(34), &OstrelOrb::network(34));
}

TEST_F(NetworkOrb, WidthsChooseNodesNeighboursAndSparks) {
    struct Row {
        double width;
        int nodes, neighbours, sparks;
    };
    // The rows sit on both sides of the two steps: 71.9 still gets 18 nodes and 72 gets 34, 179.9
    // gets 34 and 180 gets 68. The lower bound of a step is therefore inclusive.
    for (const Row& r : {Row{71.9, 18, 2, 3}, Row{72, 34, 3, 7}, Row{179.9, 34, 3, 7}, Row{180, 68, 3, 16}}) {
        SCOPED_TRACE(r.width);
        const auto plan = OstrelOrb::plan(r.width);
        EXPECT_EQ(plan.nodes, r.nodes);
        EXPECT_EQ(plan.neighbours, r.neighbours);
        EXPECT_EQ(plan.sparks, r.sparks);
        EXPECT_EQ(OstrelOrb::project(r.width, 1, 0).size(), static_cast<size_t>(r.nodes));
        EXPECT_EQ(OstrelOrb::sparks(r.width, 1, 0).size(), static_cast<size_t>(r.sparks));
    }
}

TEST_F(NetworkOrb, TheRampRunsThroughThePalette) {
    struct Row {
        const char* name;
        double value;
        OstrelOrb::Rgb want;
    };
    // A value below the ramp and a NaN both expect the first colour. NaN has its own row because
    // it compares false with every number, so an ordinary range check can let it through.
    const Row rows[] = {
        {"below the ramp", -0.5, {84, 214, 230}},
        {"the top is capped just short of the fourth colour", 1, {90.9931, 156.9835, 254.9925}},
        {"halfway is between the second and third", 0.5, {89, 120.5, 242.5}},
        {"not a number", std::nan(""), {84, 214, 230}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto got = OstrelOrb::hue(r.value);
        // 1e-3 is fine enough to tell the capped 156.9835 from a rounded 157, which is 0.0165
        // away.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[static_cast<size_t>(c)], r.want[static_cast<size_t>(c)], 1e-3);
    }
}

TEST_F(NetworkOrb, AtTimeZeroNothingTurnsAndNodesSitAtTheirPerspectivePlace) {
    // The first node of the small network, at (0.2164, 0.3869, 0.1204): with no
    // spin and no tilt its depth is z, so it is scaled by 1 / (1 + 0.42 z).
    const auto placed = OstrelOrb::project(64, 0, 0);
    const double s = 1 / (1 + 0.42 * 0.1204);
    // In an orb 64 wide, 32 is both the centre and the radius. Here s is about 0.9519, which puts
    // the node near x = 38.59 and y = 43.78.
    EXPECT_NEAR(placed[0].x, 32 + 32 * s * 0.2164, 5e-3);
    EXPECT_NEAR(placed[0].y, 32 + 32 * s * 0.3869, 5e-3);  // below the centre: y grows downwards
    // Nearness falls from 1 at z = -1 to 0 at z = 1, so a smaller z is closer to the viewer; this
    // node gets 0.4398.
    EXPECT_NEAR(placed[0].nearness, (1 - 0.1204) / 2, 5e-5);
    // Energy speeds the spin only: at time 0 it changes nothing.
    const auto energetic = OstrelOrb::project(64, 0, 1);
    EXPECT_NEAR(energetic[0].x, placed[0].x, 1e-12);
    // Later the network has turned.
    EXPECT_GT(std::abs(OstrelOrb::project(64, 3, 0)[0].x - placed[0].x), 1);
}

TEST_F(NetworkOrb, SparksCrossAnEdgeThenJumpSevenEdgesOn) {
    // Width 120 falls in the 34-node plan, so spark edges are indices into that network's 60
    // edges.
    const size_t edges = OstrelOrb::network(34).edges.size();
    auto before = OstrelOrb::sparks(120, 0, 0);
    int jumps = 0;
    for (int step = 1; step <= 1000; ++step) {
        const auto now = OstrelOrb::sparks(120, step * 0.01, 0);
        ASSERT_EQ(now.size(), before.size());
        for (size_t i = 0; i < now.size(); ++i) {
            ASSERT_GE(now[i].edge, 0);
            ASSERT_LT(static_cast<size_t>(now[i].edge), edges);
            // A drop in along is the only sign of a jump, so the time step must be short enough
            // that no spark finishes two edges in one step. With 60 edges, a spark leaving edge 55
            // must land on (55 + 7) % 60 = 2.
            if (now[i].along < before[i].along) {
                EXPECT_EQ(static_cast<size_t>(now[i].edge), (static_cast<size_t>(before[i].edge) + 7) % edges) << "spark " << i;
                ++jumps;
            } else {
                EXPECT_EQ(now[i].edge, before[i].edge) << "spark " << i << " left its edge part-way";
            }
        }
        before = now;
    }
    // Without this the loop would also pass if no spark ever reached the end of an edge.
    EXPECT_GT(jumps, 0);
    // Before the start of time the sparks still run on real edges.
    for (const auto& s : OstrelOrb::sparks(120, -3.7, 0)) {
        // In C++ the remainder of a negative number is negative or zero, so a plain % at a
        // negative time would break this lower bound.
        EXPECT_GE(s.edge, 0);
        EXPECT_LT(static_cast<size_t>(s.edge), edges);
    }
}

TEST_F(NetworkOrb, TheSameMomentGivesTheSamePicture) {
    EXPECT_EQ(OstrelOrb::image(96, 0), OstrelOrb::image(96, 0));
    EXPECT_EQ(OstrelOrb::image(96, 3.1), OstrelOrb::image(96, 3.1));
    EXPECT_NE(OstrelOrb::image(96, 0), OstrelOrb::image(96, 3.1));
}

TEST_F(NetworkOrb, TheImageIsUprightAndHasNoPixelsOutsideTheCircle) {
    EXPECT_TRUE(OstrelOrb::image(0).isNull());
    EXPECT_TRUE(OstrelOrb::image(-4).isNull());
    const QImage img = OstrelOrb::image(64);
    ASSERT_EQ(img.size(), QSize(64, 64));
    // The glint sits at the upper left (0.62 R, 0.56 R); its mirror below is dark.
    EXPECT_GT(brightness(img.pixelColor(20, 18)), brightness(img.pixelColor(20, 46)) + 60);
    // The floor glow lights the bottom of the sphere, not its top.
    EXPECT_GT(img.pixelColor(32, 61).green(), img.pixelColor(32, 2).green());
    // Corners lie outside the sphere.
    for (QPoint corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63)})
        EXPECT_EQ(img.pixelColor(corner).alpha(), 0);
    EXPECT_EQ(img.pixelColor(32, 32).alpha(), 255);
}

TEST_F(NetworkOrb, APainterTurnedUpwardsStillShowsTheOrbUpright) {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read below.
        QPainter p(&img);
        // The scale acts on coordinates first and the translation second, so y = 0 lands on 64 and
        // y = 64 on 0. Without the translation the flipped orb would fall above the image.
        p.translate(0, 64);
        p.scale(1, -1);  // y up, as a caller drawing in y-up coordinates has it
        OstrelOrb::draw(p, QRectF(0, 0, 64, 64), false, 2.4);
    }
    const QImage upright = OstrelOrb::image(64, 2.4);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (!near(img.pixelColor(x, y), upright.pixelColor(x, y), 3)) ++differing;
    // Edge pixels may round differently under the flip, so just under one percent may miss the
    // tolerance of 3.
    EXPECT_LT(differing, 40) << "of 4096 pixels";
    EXPECT_GT(brightness(img.pixelColor(20, 18)), brightness(img.pixelColor(20, 46)) + 60);
}

TEST_F(NetworkOrb, ATallRectangleDrawsTheCircleOfItsWidthAtItsTopLeft) {
    // The diameter is the width, 100, so the circle spans y 20 to 120 around (60, 70). The other
    // 70 of height must stay transparent, which the loop from y = 121 samples.
    const QImage tall = drawn(QSize(120, 200), QRectF(10, 20, 100, 170), 2.4);
    const QImage square = drawn(QSize(120, 200), QRectF(10, 20, 100, 100), 2.4);
    EXPECT_EQ(tall, square);
    EXPECT_EQ(tall.pixelColor(60, 70).alpha(), 255);  // the centre
    for (int y = 121; y < 200; y += 7)
        for (int x = 0; x < 120; x += 7) ASSERT_EQ(tall.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

TEST_F(NetworkOrb, EnergyBrightensTheFrame) {
    const QRectF r(0, 0, 120, 120);
    EXPECT_GT(totalLight(drawn(QSize(120, 120), r, 2.4, 1)), totalLight(drawn(QSize(120, 120), r, 2.4, 0)) * 1.05);
}

TEST_F(NetworkOrb, ThePainterIsLeftAsItWas) {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    // The mode, transform and pen all differ from a new painter's defaults, so a draw that reset
    // them instead of restoring them would fail.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.translate(3, 4);
    const QPen pen(Qt::red, 3);
    p.setPen(pen);
    OstrelOrb::draw(p, QRectF(0, 0, 50, 50), true, 1.2, 0.5);
    EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_Multiply);
    EXPECT_EQ(p.transform(), QTransform::fromTranslate(3, 4));
    EXPECT_FALSE(p.hasClipping());
    EXPECT_EQ(p.pen(), pen);
}

}  // namespace
