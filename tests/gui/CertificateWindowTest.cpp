// A server whose certificate does not verify, searched from the window: the question shows
// what the certificate says, and each answer does what it says. Against pyftpdlib with explicit
// TLS and a self-signed certificate made at test time.

#include "WindowHarness.h"
#include "app/CertificateQuestion.h"
#include "fixtures/FtpServers.h"
#include "results/ResultList.h"
#include "search/TrustFile.h"
#include "ui/ControlIds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zozevor::testing {
namespace {

// The trust file in a folder of the test's own, never the user's.
class ConfigHome {
public:
    ConfigHome() {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old;
        ::setenv("XDG_CONFIG_HOME", m_folder.path().c_str(), 1);
    }
    ~ConfigHome() {
        if (m_old)
            ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::path trustFile() const {
        return m_folder.path() / "zozevor" / "trusted-certificates";
    }

private:
    TempDir m_folder;
    std::optional<std::string> m_old;
};

CCertificateDlg* openQuestion(WindowHarness& harness) {
    CCertificateDlg* dialog = nullptr;
    harness.waitFor([&] {
        dialog = harness.window().findChild<CCertificateDlg*>();
        return dialog != nullptr && dialog->isVisible();
    });
    return dialog;
}

QString shownValue(CCertificateDlg& dialog, const QString& name) {
    auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

struct AnswerCase {
    const char* name;
    const char* button; // empty: Stop instead of an answer
    bool rows;
    bool trusted;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class CertificateQuestion : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CertificateQuestion, ShowsTheCertificateAndDoesWhatTheAnswerSays) {
    const AnswerCase& c = GetParam();
    ConfigHome home;
    TempDir logs;
    PyftpdlibOptions options;
    options.user = "alice";
    options.password = "s3cret";
    options.anonymous = false;
    options.tls.enabled = true;
    options.commandLog = logs.path() / "commands.log";
    auto server = StartPyftpdlib(SharedStandardTree(), options);
    ASSERT_NE(server, nullptr);

    WindowHarness harness(OptionsForPort(server->port()));
    harness.loadServers({"ftpes://alice:s3cret@127.0.0.1"});
    harness.pattern()->setText(QStringLiteral("readme.txt"));
    harness.button(ids::kSearchButton)->click();

    CCertificateDlg* dialog = openQuestion(harness);
    ASSERT_NE(dialog, nullptr) << "no question about the certificate";
    EXPECT_EQ(shownValue(*dialog, QStringLiteral("Fingerprint:")),
              QString::fromStdString(server->fingerprint()));
    EXPECT_TRUE(shownValue(*dialog, QStringLiteral("Fingerprint:"))
                    .contains(QRegularExpression(QStringLiteral("^sha256:[0-9a-f]{64}$"))));
    EXPECT_FALSE(shownValue(*dialog, QStringLiteral("Issued to:")).isEmpty());
    EXPECT_FALSE(shownValue(*dialog, QStringLiteral("Issued by:")).isEmpty());
    EXPECT_FALSE(shownValue(*dialog, QStringLiteral("Valid from:")).isEmpty());
    EXPECT_FALSE(shownValue(*dialog, QStringLiteral("Valid until:")).isEmpty());
    for (const char* text : {"Trust this time", "Trust always", "Do not connect"}) {
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(text));
        ASSERT_NE(button, nullptr) << text;
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(text));
    }

    if (c.button[0] != '\0')
        dialog->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    else
        harness.button(ids::kSearchButton)->click(); // Stop: must not wait for an answer
    ASSERT_TRUE(harness.waitFor([&] {
        return !harness.window().isSearching() && harness.window().sink().callsWaiting() == 0 &&
               harness.prompts.messages.size() == 1;
    })) << harness.messageLines().join(u'\n').toStdString();
    EXPECT_EQ(harness.window().findChild<CCertificateDlg*>(), nullptr) << "the dialog closes";

    const ResultModel& rows = harness.results()->results();
    if (c.rows) {
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.location(0), "alice@127.0.0.1/readme.txt");
    } else {
        EXPECT_EQ(rows.rowCount(), 0);
    }
    std::vector<std::string> trusted;
    if (std::ifstream file(home.trustFile()); file)
        for (std::string line; std::getline(file, line);)
            trusted.push_back(line);
    EXPECT_EQ(trusted, c.trusted ? std::vector<std::string>{server->fingerprint()}
                                 : std::vector<std::string>{});
    for (const QString& line : harness.messageLines())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();

    server.reset();
    std::ifstream log(options.commandLog);
    std::vector<std::string> commands;
    for (std::string line; std::getline(log, line);)
        commands.push_back(line.substr(0, 4));
    const bool passSent = std::find(commands.begin(), commands.end(), "PASS") != commands.end();
    EXPECT_EQ(passSent, c.rows) << "the password goes only to a server the user trusted";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CertificateQuestion,
    ::testing::Values(AnswerCase{"trustThisTime", "Trust this time", true, false},
                      AnswerCase{"trustAlways", "Trust always", true, true},
                      AnswerCase{"doNotConnect", "Do not connect", false, false},
                      AnswerCase{"stopWhileAsked", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zozevor::testing
