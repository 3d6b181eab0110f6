// Test main of the test binaries that need no widgets: a QGuiApplication on the offscreen platform, so that
// signals, images and fonts work without a display. Widget tests link WidgetTestMain.cpp instead.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
