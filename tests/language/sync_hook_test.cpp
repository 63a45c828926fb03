#include "language/ZoruSync.h"

#include <gtest/gtest.h>

namespace {

TEST(ZoruSyncHook, DoesNothingUntilAnEnginePlugsIn) {
    ZoruSync::changed();  // no engine: nothing, no failure
    int passes = 0;
    ZoruSync::setChangedHook([&] { ++passes; });
    ZoruSync::changed();
    ZoruSync::changed();
    ZoruSync::setChangedHook(nullptr);
    ZoruSync::changed();
    EXPECT_EQ(passes, 2);
}

}  // namespace
