#include "app/CSearchApp.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    return zozevor::CSearchApp::run();
}
