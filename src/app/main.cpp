#include "app/CSearchApp.h"
#include "app/WindowCommandLine.h"

#include <QApplication>
#include <cstdio>

namespace {

int answer(const zozevor::WindowCommandLine& line) {
    const bool refused = line.action == zozevor::WindowCommandLine::Action::Refuse;
    std::fputs(line.text.toLocal8Bit().constData(), refused ? stderr : stdout);
    return refused ? 2 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    using zozevor::WindowCommandLine;
    {
        // --help and --version need no display, so they are answered before the window system
        // starts. Qt's own options (-platform, -style, ...) are known only to QApplication: a
        // command line not understood here is read again once it has taken them out.
        QCoreApplication textOnly(argc, argv);
        zozevor::CSearchApp::setUpNames();
        const WindowCommandLine line =
            zozevor::ParseWindowCommandLine(QCoreApplication::arguments());
        if (line.action == WindowCommandLine::Action::Print && !line.withQtOptions)
            return answer(line);
    }
    QApplication application(argc, argv);
    zozevor::CSearchApp::setUpApplication();
    const WindowCommandLine line = zozevor::ParseWindowCommandLine(QApplication::arguments());
    if (line.withQtOptions)
        zozevor::ShowHelpWithQtOptions();
    if (line.action != WindowCommandLine::Action::OpenWindow)
        return answer(line);
    return zozevor::CSearchApp::run({}, line.listFile);
}
