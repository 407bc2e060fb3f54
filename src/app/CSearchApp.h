#pragma once
// The program: sets up the application (name "zozevor", version, the program icon), opens the
// main window with the choices remembered from the last run and runs it; the program ends when
// the window closes. Main thread only.

#include "search/SearchOptions.h"

#include <QString>

namespace zozevor {

class CSearchDlg;

class CSearchApp {
public:
    // A QApplication must exist. listFile: an FTP list file to open once the window shows (the
    // command line's); without one, the list file of the last run opens again. Returns the
    // program's exit code.
    static int run(SearchOptions options = {}, const QString& listFile = {});
    // Organisation, application name and version; all a QCoreApplication needs.
    static void setUpNames();
    // The names, the display name and the icon; called by run(), and by tests that build windows
    // themselves.
    static void setUpApplication();
    // What run() does once the window shows: opens listFile, or without one the last run's list.
    static void openStartList(CSearchDlg& window, const QString& listFile);
};

} // namespace zozevor
