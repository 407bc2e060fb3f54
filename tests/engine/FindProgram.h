#pragma once
// Runs zozevor-find (or another program) as a user would, for the tests of the command line:
// its output, its exit status, Ctrl+C, a terminal for its output.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zozevor::testing {

struct FindRun {
    int exitCode = -1; // -1 when it did not exit normally
    bool timedOut = false;
    std::chrono::steady_clock::duration took{}; // from start to exit
    std::string out;
    std::string err;

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end - start));
        if (start < text.size())
            result.push_back(text.substr(start));
        return result;
    }
    std::vector<std::string> rows() const { return lines(out); }
    std::vector<std::string> messages() const { return lines(err); }
};

// How a program is started beyond its arguments.
struct Spawn {
    std::vector<std::string> environment; // "NAME=value", over the test's own
    bool outputToTerminal = false;        // standard output is a pseudo-terminal, in raw mode
    std::string input;                    // written to standard input, which is then closed
};

// Runs the program (argv[0] a path) with the arguments; interruptWhen is asked after every read
// whether to press Ctrl+C now (once). A run that outlives the limit is killed and marked timed
// out.
FindRun RunProgram(std::vector<std::string> argv, const Spawn& spawn,
                   const std::function<bool(const FindRun&)>& interruptWhen,
                   std::chrono::seconds limit);

// Runs zozevor-find with the arguments, as RunProgram does.
FindRun RunFind(const std::vector<std::string>& arguments,
                const std::function<bool(const FindRun&)>& interruptWhen = {},
                std::chrono::seconds limit = std::chrono::seconds(90), const Spawn& spawn = {});

} // namespace zozevor::testing
