#pragma once
// The program: sets up the application (name "zozevor", the program icon), opens the main
// window and runs it; the program ends when the window closes. Main thread only.

#include "search/SearchOptions.h"

namespace zozevor {

class CSearchApp {
public:
    // A QApplication must exist. Returns the program's exit code.
    static int run(SearchOptions options = {});
    // Application name and icon; called by run(), and by tests that build windows themselves.
    static void setUpApplication();
};

} // namespace zozevor
