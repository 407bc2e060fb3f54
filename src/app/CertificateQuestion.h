#pragma once
// The window's answer to a certificate that does not verify: a dialog that shows whom the
// certificate names, who issued it, when it is valid and its SHA-256 fingerprint, and asks
// "Trust this time", "Trust always" (the fingerprint goes into the trust file) or "Do not
// connect". The engine asks on a worker thread; the dialog lives on the window's thread and the
// worker waits for the answer. dismissAll() answers every open question "Do not connect", so a
// Stop or the window's end never waits on a question nobody answers.

#include "search/FtpClient.h"
#include "search/TlsStream.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zozevor {

// The dialog itself; its buttons close it with one of the answers.
class CCertificateDlg : public QDialog {
    Q_OBJECT
public:
    enum Answer { DoNotConnect = 0, TrustThisTime = 1, TrustAlways = 2 };
    CCertificateDlg(const std::string& host, const TlsPeer& peer, QWidget* parent = nullptr);
};

class CertificateQuestions : public QObject {
    Q_OBJECT
public:
    // Construct on the window's thread; dialogs get owner as parent. appendMessage tells the
    // Messages pane what became of a "Trust always" (window thread).
    CertificateQuestions(QWidget* owner, std::function<void(const QString&)> appendMessage);
    ~CertificateQuestions() override; // dismisses every open question

    // Any thread but the window's: shows the question on the window's thread and returns the
    // answer, false for "Do not connect" and for a question dismissed. On the window's thread
    // itself (nobody could answer while it waits) the answer is false at once.
    bool ask(const std::string& host, const TlsPeer& peer);
    // Window thread. Every open question is answered "Do not connect"; later ones are still
    // asked unless closeForGood is set.
    void dismissAll(bool closeForGood = false);
    int openQuestions() const;

private:
    struct Pending {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        bool trust = false;
    };
    void show(const std::string& host, const TlsPeer& peer, std::shared_ptr<Pending> pending);
    static void settle(Pending& pending, bool trust);

    QWidget* m_owner;
    std::function<void(const QString&)> m_appendMessage;
    std::vector<std::pair<QPointer<CCertificateDlg>, std::shared_ptr<Pending>>> m_open;
    mutable std::mutex m_mutex; // guards m_closed and m_waiting
    bool m_closed = false;
    std::vector<std::shared_ptr<Pending>> m_waiting; // asked, answered or not
};

} // namespace zozevor
