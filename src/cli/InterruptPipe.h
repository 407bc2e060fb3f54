#pragma once
// Ctrl+C as a readable descriptor: the signal handler only writes one byte to a pipe, and the
// main thread, which polls the pipe, does the real work (stopping the search). Main thread
// only; one instance per process.

namespace zozevor::cli {

class InterruptPipe {
public:
    InterruptPipe();
    // Puts the default action of SIGINT back and closes the pipe.
    ~InterruptPipe();
    InterruptPipe(const InterruptPipe&) = delete;
    InterruptPipe& operator=(const InterruptPipe&) = delete;

    bool ok() const { return m_readFd >= 0; }
    // Readable once SIGINT arrived.
    int readFd() const { return m_readFd; }
    // A second Ctrl+C ends the program the usual way, should stopping ever take too long.
    void restoreDefaultAction();

private:
    int m_readFd = -1;
};

} // namespace zozevor::cli
