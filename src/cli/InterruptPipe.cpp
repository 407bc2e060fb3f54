/*
 * Turns SIGINT into a readable pipe. The handler can reach only globals, so the write end lives in
 * g_writeFd and the object keeps the read end. The destructor restores the default action before
 * it closes the pipe, so the handler never writes to a closed descriptor.
 */
#include "cli/InterruptPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zozevor::cli {

namespace {

volatile std::sig_atomic_t g_writeFd = -1;

extern "C" void onInterrupt(int) {
    // write can change errno, and the code the signal interrupted may still need its value.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

InterruptPipe::InterruptPipe() {
    int fds[2];
    // If the pipe cannot be made, no handler is installed and ok() reports false.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    g_writeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes calls that the signal interrupts restart instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

InterruptPipe::~InterruptPipe() {
    restoreDefaultAction();
    if (m_readFd >= 0) {
        ::close(m_readFd);
        ::close(g_writeFd);
        g_writeFd = -1;
    }
}

void InterruptPipe::restoreDefaultAction() {
    if (m_readFd < 0)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace zozevor::cli
