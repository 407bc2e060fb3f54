/*
 * Passes each engine callback to the SearchView on the thread that built the sink, and blocks the
 * calling worker until the view has run it or the gate has closed. The gate holds a mutex, a
 * condition variable and the closed flag; each queued call keeps its own shared reference to it. A
 * call made on the window's thread itself runs at once, because queuing it there and then waiting
 * would block the very thread that has to run it.
 */
#include "app/WindowSink.h"

#include <QMetaObject>
#include <QThread>
#include <utility>

namespace zozevor {

WindowSink::WindowSink(SearchView& view)
    : m_view(view), m_gate(std::make_shared<Gate>()), m_context(std::make_unique<QObject>()) {}

WindowSink::~WindowSink() {
    closeGate();
}

void WindowSink::appendMessage(RunId run, const SearchMessage& message) {
    // The message's text is copied into the lambda; the view gets the line, not the SearchMessage.
    carryOut([this, run, line = message.text] { m_view.showSearchMessage(run, line); });
}

void WindowSink::addResultRow(RunId run, std::size_t server, const std::string& location,
                              std::uint64_t size) {
    carryOut(
        [this, run, server, location, size] { m_view.showResultRow(run, server, location, size); });
}

// The outcomes are not passed on: the view only learns which run has ended.
void WindowSink::finishRun(RunId run, const std::vector<ServerOutcome>& /*outcomes*/) {
    carryOut([this, run] { m_view.showRunFinished(run); });
}

void WindowSink::closeGate() {
    {
        const std::lock_guard lock(m_gate->mutex);
        m_gate->closed = true;
    }
    // Notified after the lock is released; every waiter checks closed again under the mutex before
    // it returns.
    m_gate->changed.notify_all();
}

bool WindowSink::isGateOpen() const {
    const std::lock_guard lock(m_gate->mutex);
    return !m_gate->closed;
}

void WindowSink::carryOut(std::function<void()> call) {
    // The arguments were copied into call, so a worker released by the gate may return while a
    // queued call is still pending: nothing of the worker's stack is left to dangle.
    if (QThread::currentThread() == m_context->thread()) {
        if (isGateOpen())
            call();
        return;
    }

    // Shared with the queued call, so the flag stays valid even when the worker has already left
    // because the gate closed.
    auto done = std::make_shared<bool>(false); // guarded by the gate's mutex
    {
        const std::lock_guard lock(m_gate->mutex);
        if (m_gate->closed)
            return;
    }
    QMetaObject::invokeMethod(
        m_context.get(),
        [gate = m_gate, done, call = std::move(call)] {
            {
                // A call still pending when the gate closes returns here without touching the
                // view.
                const std::lock_guard lock(gate->mutex);
                if (gate->closed)
                    return;
            }
            call();
            {
                const std::lock_guard lock(gate->mutex);
                *done = true;
            }
            gate->changed.notify_all();
        },
        Qt::QueuedConnection);

    {
        std::unique_lock lock(m_gate->mutex);
        // Counted under the gate's mutex, so waitForCallsWaiting sees the count and the wake-up
        // together.
        ++m_waiting;
        m_gate->changed.notify_all(); // for waitForCallsWaiting
        // Ends when the queued call has set done, or when closeGate() releases every waiter.
        m_gate->changed.wait(lock, [&] { return *done || m_gate->closed; });
        --m_waiting;
    }
}

bool WindowSink::waitForCallsWaiting(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_gate->mutex);
    // False when the timeout passes first.
    return m_gate->changed.wait_for(lock, timeout, [&] { return m_waiting.load() >= count; });
}

} // namespace zozevor
