// Exit while workers are in the middle of a search: the window's thread never waits for a worker
// that waits for it, no worker touches the window after the gate closed, and nothing hangs.

#include "WindowHarness.h"
#include "fixtures/FtpServers.h"
#include "ui/ControlIds.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <chrono>
#include <gtest/gtest.h>

namespace zozevor::testing {
namespace {

TEST(ExitDuringSearch, ReleasesWorkersThatWaitForTheWindow) {
    TempDir root;
    WriteTree(root.path(), StandardTree());
    const std::unique_ptr<FtpServer> server = StartPyftpdlib(root.path());
    ASSERT_NE(server, nullptr);
    auto harness = std::make_unique<WindowHarness>(OptionsForPort(server->port()));
    harness->loadServers(std::vector<std::string>(10, "127.0.0.1"));
    harness->button(ids::kSearchButton)->click();

    // Serve nothing: the workers' first lines queue up and their workers wait for this thread.
    ASSERT_TRUE(harness->window().sink().waitForCallsWaiting(2, std::chrono::seconds(20)));

    EXPECT_TRUE(harness->window().close());
    EXPECT_FALSE(harness->window().isVisible());
    EXPECT_FALSE(harness->window().sink().isGateOpen());
    EXPECT_EQ(harness->window().sink().callsWaiting(), 0);

    // Calls queued before the gate closed find it closed and leave the window alone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(harness->messageLines().isEmpty());
    EXPECT_TRUE(harness->prompts.messages.empty());
    harness.reset();
    QCoreApplication::processEvents();
}

TEST(ExitDuringSearch, CancelsWorkersThatHangInTheNetwork) {
    const std::unique_ptr<BadFtpServer> server = StartBadServer("hang-in-listing");
    ASSERT_NE(server, nullptr);
    WindowHarness harness(OptionsForHangingServer(server->port()));
    harness.loadServers({"127.0.0.1", "127.0.0.1", "127.0.0.1"});
    harness.button(ids::kSearchButton)->click();
    ASSERT_TRUE(harness.waitFor([&] {
        return harness.messageLines().count(
                   QStringLiteral("Login OK! Searching on 127.0.0.1...")) == 3;
    }));

    {
        // Exit joins the workers: only cancelling them ends their ten-minute waits in time.
        const Watchdog bound(std::chrono::seconds(20), "Exit with workers hanging in a listing");
        harness.action(ids::kCmdExit)->trigger();
    }
    EXPECT_FALSE(harness.window().isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(harness.prompts.messages.empty()) << "no final box after Exit";
    EXPECT_FALSE(
        harness.messageLines().contains(QStringLiteral("Search aborted on server 127.0.0.1!")));
}

} // namespace
} // namespace zozevor::testing
