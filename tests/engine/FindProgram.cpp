/*
 * Starts a program with its standard input and error on pipes and its output on a pipe or a
 * pseudo-terminal. It collects what the program writes until both streams close or a time limit
 * passes. RunProgram gives the child its own signal state and an environment made of
 * Spawn.environment plus the test's variables that it does not override. The whole input is
 * written before any output is read. The read loop polls both streams, asks interruptWhen after
 * each round whether to send SIGINT (at most once), and sends SIGKILL at the deadline. It then
 * reaps the child, recording the time taken and the exit code of a normal exit; RunFind puts the
 * zozevor-find binary before the arguments and calls RunProgram.
 */
#include "FindProgram.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace zozevor::testing {

FindRun RunProgram(std::vector<std::string> argv, const Spawn& spawn,
                   const std::function<bool(const FindRun&)>& interruptWhen,
                   std::chrono::seconds limit) {
    FindRun run;
    int outPipe[2];
    int errPipe[2];
    int inPipe[2];
    // Close-on-exec keeps every pipe end out of the child except the three copied onto 0, 1 and 2,
    // which dup2 leaves inheritable. A stray write end left in the child would keep the parent's
    // reads from ever seeing end of file.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
        ::pipe2(inPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        // The returned FindRun keeps its defaults: exitCode -1, not timed out, no output.
        return run;
    }
    if (spawn.outputToTerminal) {
        // The terminal's end that the program writes to stands in for the pipe's.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // ptsname gives the follower's path only after both grantpt and unlockpt succeed; any
        // failure leaves name null, so the open below is skipped and the check after it reports
        // the failure.
        const char* name = master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0
                               ? ::ptsname(master)
                               : nullptr;
        // O_NOCTTY keeps the test process from taking this terminal as its controlling terminal.
        const int terminal = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        termios mode{};
        if (terminal < 0 || ::tcgetattr(terminal, &mode) != 0) {
            ADD_FAILURE() << "pseudo-terminal: " << std::strerror(errno);
            return run;
        }
        ::cfmakeraw(&mode); // bytes as written: no LF to CR LF
        ::tcsetattr(terminal, TCSANOW, &mode);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        outPipe[0] = master;
        outPipe[1] = terminal;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    // The child starts with no blocked signals and with SIGINT at its default action, whatever the
    // test process blocks or ignores, so the SIGINT sent from the read loop reaches it. Without
    // the flags, posix_spawn would apply neither setting.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &interrupt);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The pointers refer into argv, which this function owns by value, so they stay valid through
    // posix_spawn; the null entry ends the list.
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    std::vector<std::string> environment = spawn.environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        // The name keeps its '=', so "LANG=" matches LANG but not LANGUAGE. With Spawn.environment
        // {"LANG=C"}, the test's own LANG is skipped and its HOME is kept. A variable without '='
        // gives an empty name, which matches any own entry.
        const std::string name = text.substr(0, text.find('=') + 1);
        if (std::none_of(spawn.environment.begin(), spawn.environment.end(),
                         [&](const std::string& own) { return own.rfind(name, 0) == 0; }))
            environment.push_back(text);
    }
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn takes argv[0] as a path and does not search PATH.
    const int spawned = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, pointers.data(),
                                      environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent now closes the child's ends. If it kept a write end of its own, reads would never
    // reach end of file; in terminal mode, closing the follower leaves the master as the only end
    // here.
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(inPipe[0]);
    // posix_spawn returns its error number instead of setting errno, so that number is what gets
    // reported.
    if (spawned != 0) {
        ADD_FAILURE() << "spawn " << argv[0] << ": " << std::strerror(spawned);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::close(inPipe[1]);
        return run;
    }
    // Only small inputs, which the pipe takes whole while the program starts.
    for (std::size_t written = 0; written < spawn.input.size();) {
        const ssize_t n =
            ::write(inPipe[1], spawn.input.data() + written, spawn.input.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A failed or zero write ends the input early; the pipe is closed either way, so the
        // program sees end of file.
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(inPipe[1]);

    const auto began = std::chrono::steady_clock::now();
    const auto deadline = began + limit;
    bool interrupted = false;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // Milliseconds round down, so less than 1 ms left counts as none: the program is killed,
        // the loop ends, and any stream still open is closed after it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // revents also reports POLLHUP and POLLERR, so a stream whose writer has gone is read
            // once more and gives 0 or an error, which closes it. A closed stream's fd is -1,
            // which poll skips.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // A terminal whose program has gone answers EIO rather than end of file.
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        // interruptWhen sees the output read so far, once per poll round; the flag keeps the
        // SIGINT to one.
        if (!interrupted && interruptWhen && interruptWhen(run)) {
            interrupted = true;
            ::kill(pid, SIGINT);
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    int status = 0;
    // The child is reaped after a kill too, and the wait is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.took = std::chrono::steady_clock::now() - began;
    // After the SIGKILL at the deadline, or after a SIGINT the program does not handle, WIFEXITED
    // is false and exitCode keeps its -1.
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

// Runs zozevor-find with the arguments, as RunProgram does.
FindRun RunFind(const std::vector<std::string>& arguments,
                const std::function<bool(const FindRun&)>& interruptWhen,
                std::chrono::seconds limit, const Spawn& spawn) {
    // ZOZEVOR_FIND_BINARY becomes argv[0], which RunProgram needs as a path.
    std::vector<std::string> argv = {ZOZEVOR_FIND_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(std::move(argv), spawn, interruptWhen, limit);
}

} // namespace zozevor::testing
