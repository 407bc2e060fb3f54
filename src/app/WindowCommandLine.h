#pragma once
// The window program's command line, "zozevor [FILE.fsl]" with --help and --version, read by
// QCommandLineParser into what the program is to do. The application's name and version must
// be set first: the texts name them.

#include <QString>
#include <QStringList>

namespace zozevor {

struct WindowCommandLine {
    enum class Action {
        OpenWindow, // with listFile, or none
        Print,      // text on standard output, then end: --help, --version
        Refuse,     // text on standard error, then end with status 2
    };
    Action action = Action::OpenWindow;
    QString listFile; // the FTP list file to open, as given; empty for none
    QString text;
    // Print of --help-all: the text lacks Qt's own options, which only ShowHelpWithQtOptions
    // can add.
    bool withQtOptions = false;
};

// arguments: the program's, its name first (QCoreApplication::arguments()).
WindowCommandLine ParseWindowCommandLine(const QStringList& arguments);

// --help-all: the help with the options of the running QApplication, on standard output; then
// the program ends.
[[noreturn]] void ShowHelpWithQtOptions();

} // namespace zozevor
