// The main of every Qt test executable: an offscreen QApplication (no
// display needed) with the kit's fonts pinned and a fixed left-to-right,
// English start, so widget pixels and text widths match on every machine.

#include "ui/kit/OTType.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OTType::pinFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
