/*
 * Checks that announced texts are recorded in order without the empty ones; the recorder must
 * exist before the first announcement.
 */
#include "ui/kit/OTAccess.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(Announce, TextsReachTheHookInOrderAndEmptyOnesAreDropped) {
    OTAccess::Recorder recorder;
    OTAccess::announce(u"Moved to the Trash"_s);
    OTAccess::announce(QString());
    OTAccess::announce(u"تم"_s);
    EXPECT_EQ(recorder.texts(), (QStringList{u"Moved to the Trash"_s, u"تم"_s}));
}

}  // namespace
