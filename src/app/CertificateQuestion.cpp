/*
 * Shows a certificate that failed to verify and carries the question between threads. A worker
 * calls ask(), which records a Pending in m_waiting under m_mutex, queues show() onto this
 * object's thread and blocks on the Pending's condition variable. show() opens a non-modal
 * CCertificateDlg, tracked in m_open. When the dialog finishes, "Trust always" writes the
 * fingerprint to the trust file, the Pending leaves m_waiting and is settled. dismissAll() settles
 * every waiting Pending false before closing the open dialogs, and settle() ignores a second
 * answer, so whichever comes first counts.
 */
#include "app/CertificateQuestion.h"

#include "search/TrustFile.h"
#include "ui/ServerText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

namespace zozevor {

namespace {

// A certificate's texts are the server's: shown as plain text, without control characters.
QString Shown(const std::string& bytes) {
    QString text = DecodeServerText(bytes);
    // Removes every character in Qt's Other_Control category, such as CR, LF or tab, so a
    // certificate field cannot break or reshape its label.
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text;
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text, so markup in a server's text is shown as written and never rendered; the text
    // stays selectable so it can be copied.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(text);
    return label;
}

} // namespace

CCertificateDlg::CCertificateDlg(const std::string& host, const TlsPeer& peer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("certificateQuestion"));
    setWindowTitle(QStringLiteral("Zozevor"));
    setAccessibleName(QStringLiteral("Certificate of ") + Shown(host));
    auto* layout = new QVBoxLayout(this);
    QString why = QStringLiteral("The certificate of %1 cannot be verified").arg(Shown(host));
    // With host "a" and problem "expired" the line reads "The certificate of a cannot be verified:
    // expired."
    if (!peer.problem.empty())
        why += QStringLiteral(": ") + Shown(peer.problem);
    layout->addWidget(PlainLabel(why + QLatin1Char('.'), this));

    auto* details = new QGridLayout;
    const CertificateDetails& certificate = peer.certificate;
    const std::pair<QString, std::string> rows[] = {
        {QStringLiteral("Issued to:"), certificate.subject},
        {QStringLiteral("Issued by:"), certificate.issuer},
        {QStringLiteral("Valid from:"), certificate.notBefore},
        {QStringLiteral("Valid until:"), certificate.notAfter},
        {QStringLiteral("Fingerprint:"), certificate.fingerprint},
    };
    int row = 0;
    for (const auto& [name, value] : rows) {
        QLabel* label = PlainLabel(name, this);
        QLabel* shown = PlainLabel(Shown(value), this);
        // Each value label takes its row's name, for example "Fingerprint:", as object and
        // accessible name, so it can be found by that name.
        shown->setObjectName(name);
        shown->setAccessibleName(name);
        shown->setAccessibleDescription(Shown(value));
        label->setBuddy(shown);
        details->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        details->addWidget(shown, row, 1);
        ++row;
    }
    layout->addLayout(details);
    layout->addWidget(PlainLabel(QStringLiteral("Connect to this server?"), this));

    auto* buttons = new QHBoxLayout;
    const std::pair<QString, Answer> answers[] = {
        {QStringLiteral("Trust this time"), TrustThisTime},
        {QStringLiteral("Trust always"), TrustAlways},
        {QStringLiteral("Do not connect"), DoNotConnect},
    };
    for (const auto& [text, answer] : answers) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(text);
        button->setAccessibleName(text);
        // Without this, the button holding focus would become the default for Enter.
        button->setAutoDefault(false);
        // Enter must not trust a stranger: only "Do not connect" is the default.
        button->setDefault(answer == DoNotConnect);
        // The init-capture copies the answer into the lambda; done() closes the dialog with the
        // Answer's number as its result.
        connect(button, &QPushButton::clicked, this, [this, answer = answer] { done(answer); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

CertificateQuestions::CertificateQuestions(QWidget* owner,
                                           std::function<void(const QString&)> appendMessage)
    : QObject(owner), m_owner(owner), m_appendMessage(std::move(appendMessage)) {}

CertificateQuestions::~CertificateQuestions() {
    // Closes for good, so a worker blocked in ask() is released and later asks return false at
    // once.
    dismissAll(true);
}

bool CertificateQuestions::ask(const std::string& host, const TlsPeer& peer) {
    if (QThread::currentThread() == thread())
        return false;
    auto pending = std::make_shared<Pending>();
    {
        const std::lock_guard lock(m_mutex);
        // After a closing dismissAll nothing is queued, so nothing can show a dialog that no one
        // will answer.
        if (m_closed)
            return false;
        // Registered before show() is queued, so a dismissAll in between settles it and show()
        // then finds it done.
        m_waiting.push_back(pending);
    }
    QMetaObject::invokeMethod(
        this, [this, host, peer, pending] { show(host, peer, pending); }, Qt::QueuedConnection);
    // Once answered, nothing of this object is touched again: it may be gone by then.
    std::unique_lock lock(pending->mutex);
    // The predicate guards against spurious wakeups; only settle() sets done.
    pending->answered.wait(lock, [&] { return pending->done; });
    return pending->trust;
}

void CertificateQuestions::settle(Pending& pending, bool trust) {
    {
        const std::lock_guard lock(pending.mutex);
        // The first answer wins: a dismissal and the dialog's own finish may arrive in either
        // order.
        if (pending.done)
            return;
        pending.done = true;
        pending.trust = trust;
    }
    pending.answered.notify_all();
}

void CertificateQuestions::show(const std::string& host, const TlsPeer& peer,
                                std::shared_ptr<Pending> pending) {
    {
        const std::lock_guard lock(pending->mutex);
        if (pending->done)
            return; // dismissed before it could be shown
    }
    auto* dialog = new CCertificateDlg(host, peer, m_owner);
    // The dialog deletes itself once closed; m_open holds a QPointer, which then reads null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_open.emplace_back(dialog, pending);
    // Copied because peer belongs to the queued call and is gone once show() returns, while the
    // handler runs later.
    const std::string fingerprint = peer.certificate.fingerprint;
    connect(dialog, &QDialog::finished, this, [this, dialog, pending, fingerprint](int result) {
        std::erase_if(m_open, [dialog](const auto& open) { return open.first == dialog; });
        if (result == CCertificateDlg::TrustAlways) {
            const Result<std::string> path = TrustFilePath();
            // A failure to find the trust file path becomes the Status that the message reports.
            const Status added =
                path ? AddTrustedFingerprint(*path, fingerprint) : Status(path.error());
            if (m_appendMessage)
                m_appendMessage(added.ok() ? QStringLiteral("Trusted %1 always")
                                                 .arg(QString::fromStdString(fingerprint))
                                           : QStringLiteral("Can't keep the certificate: %1")
                                                 .arg(DecodeServerText(added.error().text())));
        }
        {
            const std::lock_guard lock(m_mutex);
            std::erase(m_waiting, pending);
        }
        // Closing the dialog by its title bar rejects it with result 0, which is DoNotConnect, so
        // only the two trust buttons give true.
        settle(*pending,
               result == CCertificateDlg::TrustThisTime || result == CCertificateDlg::TrustAlways);
    });
    // Non-modal, so questions from several workers can be open together and the window stays
    // usable.
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
}

void CertificateQuestions::dismissAll(bool closeForGood) {
    std::vector<std::shared_ptr<Pending>> waiting;
    {
        const std::lock_guard lock(m_mutex);
        // m_closed is set under the same lock ask() checks, so no ask can slip in after this.
        if (closeForGood)
            m_closed = true;
        waiting = std::move(m_waiting);
        m_waiting.clear();
    }
    // Answered first, then closed: the dialogs' own answer comes too late to count.
    for (const auto& pending : waiting)
        settle(*pending, false);
    // Moved out first because done() emits finished at once, and its handler erases from m_open;
    // iterating a moved copy keeps the loop off the vector being changed.
    const auto open = std::move(m_open);
    m_open.clear();
    for (const auto& [dialog, pending] : open)
        if (dialog)
            dialog->done(CCertificateDlg::DoNotConnect);
}

int CertificateQuestions::openQuestions() const {
    return static_cast<int>(m_open.size());
}

} // namespace zozevor
