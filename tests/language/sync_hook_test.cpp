/*
 * Checks that sync notes can be sent at any time: without an engine they do nothing, and with one
 * each note reaches its own callback.
 */
#include "language/ZoruSync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ZoruSyncNotes, DoNothingUntilAnEngineIsHandedIn) {
    const ZoruSync::Notes none;
    none.changed();  // no engine: nothing, no failure
    none.noteProjects({"/home/me/code"});

    int passes = 0;
    std::vector<std::vector<std::string>> noted;
    // The first callback serves changed(), the second noteProjects(). Both write to the locals
    // above, which must outlive the engine.
    const ZoruSync::Notes engine{[&] { ++passes; },
                                 [&](const std::vector<std::string>& folders) { noted.push_back(folders); }};
    engine.changed();
    engine.changed();
    engine.noteProjects({"/home/me/a", "/home/me/b"});
    // The empty object stays empty after an engine exists elsewhere, so passes stays at 2.
    none.changed();
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(noted, (std::vector<std::vector<std::string>>{{"/home/me/a", "/home/me/b"}}));
}

}  // namespace
