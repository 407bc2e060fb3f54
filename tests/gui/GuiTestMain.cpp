// GoogleTest on a real QApplication on the offscreen platform: the window's thread is the test's
// main thread, so tests drive the window directly and wait for workers with events flowing.

#include "app/CSearchApp.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    zozevor::CSearchApp::setUpApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
