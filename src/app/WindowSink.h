#pragma once
// The engine's way into the window. Every call of a worker is carried out on the window's
// thread while the worker waits, so lines and rows keep their order and only the window's
// thread touches controls; the window's thread never waits for a worker.
//
// A gate guards the window's end: once closeGate() has run (on the window's thread, at exit),
// every waiting worker is released at once and every later call returns without touching the
// window, so the engine can be shut down without waiting on a worker that waits for the window.

#include "search/SearchSink.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zozevor {

// What the window does with a worker's call; always on the window's thread.
class SearchView {
public:
    virtual ~SearchView() = default;
    virtual void showSearchMessage(RunId run, const std::string& line) = 0;
    virtual void showResultRow(RunId run, std::size_t server, const std::string& location,
                               std::uint64_t size) = 0;
    virtual void showRunFinished(RunId run) = 0;
};

class WindowSink final : public SearchSink {
public:
    // Construct on the window's thread: calls are carried out on the thread that built the sink.
    explicit WindowSink(SearchView& view);
    // Closes the gate. The engine that calls this sink must be gone, or shut down, by then.
    ~WindowSink() override;
    WindowSink(const WindowSink&) = delete;
    WindowSink& operator=(const WindowSink&) = delete;

    // Any thread.
    void appendMessage(RunId run, const SearchMessage& message) override;
    void addResultRow(RunId run, std::size_t server, const std::string& location,
                      std::uint64_t size) override;
    void finishRun(RunId run, const std::vector<ServerOutcome>& outcomes) override;

    // Window thread. Releases every waiting worker; later calls return at once. Idempotent.
    void closeGate();
    bool isGateOpen() const;
    // Workers waiting right now for the window's thread to carry out their call.
    int callsWaiting() const { return m_waiting.load(); }
    // Any thread. Blocks, serving nobody, until at least count workers wait for the window's
    // thread or the timeout passed; true when they do. For tests and diagnostics.
    bool waitForCallsWaiting(int count, std::chrono::milliseconds timeout) const;

private:
    struct Gate {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool closed = false;
    };

    // Runs call on the window's thread and returns once it has run, or once the gate closed.
    void carryOut(std::function<void()> call);

    SearchView& m_view;
    std::shared_ptr<Gate> m_gate;
    // Lives on the window's thread; queued calls die with it, should any still be pending.
    std::unique_ptr<QObject> m_context;
    std::atomic<int> m_waiting{0};
};

} // namespace zozevor
