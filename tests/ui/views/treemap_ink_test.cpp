// A tile's label reads on whatever lies under it, in both looks: on the free
// part's striped wash and on a tile that is all kept (once everything was
// freed the map is grey, and white labels vanished on it).

#include "ui/views/Treemap.h"
#include "ui/views/rules/TreemapLayout.h"

#include <gtest/gtest.h>

namespace {

TreemapLayout::Rgb rgb(const QColor& c) { return {c.redF(), c.greenF(), c.blueF()}; }

TEST(TreemapInk, EveryLabelHasAContrastOfAtLeastFourAndAHalfToOne) {
    struct Row {
        const char* name;
        TreemapLayout::Item item;
    };
    const Row rows[] = {
        {"all free", {"a", 100, 100}},
        {"nearly all free", {"a", 100, 98}},
        {"half free", {"a", 100, 50}},
        {"all kept", {"a", 100, 0}},
    };
    for (bool dark : {false, true}) {
        const auto data = rgb(OTData::d1().pick(dark));
        const auto grey = rgb(OTData::grey().pick(dark));
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (dark ? ", dark" : ", light"));
            const auto under = TreemapLayout::underLabel(row.item, 160, 8, data, grey);
            EXPECT_GE(TreemapLayout::contrast(TreemapLayout::labelInk(under), under), 4.5);
        }
        // The free wash, stripes and all, from its top to its bottom.
        for (const auto& wash : {TreemapLayout::washTop(data), TreemapLayout::washBottom(data)}) {
            const auto striped = TreemapLayout::towardsWhite(wash, TreemapLayout::stripeLight);
            EXPECT_GE(TreemapLayout::contrast({1, 1, 1}, striped), 4.5) << (dark ? "dark" : "light");
        }
    }
}

TEST(TreemapInk, ContrastIsTheLuminanceRatio) {
    EXPECT_NEAR(TreemapLayout::contrast({1, 1, 1}, {0, 0, 0}), 21.0, 1e-9);
    EXPECT_NEAR(TreemapLayout::contrast({0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}), 1.0, 1e-9);
    // #767676 on white is the well-known 4.54:1.
    const double g = 0x76 / 255.0;
    EXPECT_NEAR(TreemapLayout::contrast({g, g, g}, {1, 1, 1}), 4.54, 0.01);
}

}  // namespace
