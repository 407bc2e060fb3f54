#include "results/ResultActions.h"

#include "results/FolderAddress.h"
#include "results/ResultDownload.h"
#include "results/ResultList.h"
#include "ui/ServerText.h"
#include "ui/UserPrompts.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <system_error>

namespace zozevor {

namespace {

const QString kSelectFirst = QStringLiteral("Please, select a file first!");

// The location as an address the user may see: never with its password. The location names
// its server without it already; this holds for rows of any origin. The scheme is the one the
// row's entry was searched with, so that an ftpes:// row does not pass for plain FTP.
QString ShownAddress(std::string_view location, std::string_view entry) {
    const Result<ServerAddress> server = RowServer(location, entry);
    const std::string scheme = server ? UrlScheme(server->tls) : "ftp";
    return DecodeServerText(AddressWithoutPassword(scheme + "://" + std::string(location)));
}

QString DescribeError(const Error& error) {
    if (!error.text().empty()) {
        // A refusal of several lines still makes one line in the Messages pane.
        QString text = DecodeServerText(error.text());
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    }
    switch (error.code()) {
    case Error::Code::Timeout:
        return QStringLiteral("the server did not answer in time.");
    case Error::Code::Network:
    case Error::Code::Lost:
        return QStringLiteral("the connection broke off.");
    case Error::Code::Protocol:
        return QStringLiteral("the server's answer made no sense.");
    case Error::Code::Io:
        return QStringLiteral("the local file could not be written.");
    case Error::Code::Refused:
        return QStringLiteral("the server refused.");
    default:
        return QStringLiteral("the download failed.");
    }
}

} // namespace

QUrl FolderUrl(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray encoded;
    encoded.reserve(static_cast<qsizetype>(address.size()));
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // "%" would start an escape of its own; "#" and "?" would end the path.
        if (byte >= 0x80 || byte < 0x20 || byte == 0x7F || c == '%' || c == '#' || c == '?') {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

struct ResultActions::Running {
    std::unique_ptr<ResultDownload> download;
    QPointer<QProgressDialog> progress;
    QString address; // the row's, as the user may see it
    QString target;
};

ResultActions::ResultActions(ResultList& list, ResultActionsSetup setup, QObject* parent)
    : QObject(parent), m_list(list), m_setup(std::move(setup)) {
    // Only while the list has the focus: Ctrl+C elsewhere (the pattern, the Messages pane) keeps
    // its own meaning. The list's own copy would take the location, password included.
    m_copyAddress = new QAction(QStringLiteral("Copy address"), &m_list);
    m_copyAddress->setShortcut(QKeySequence::Copy);
    m_copyAddress->setShortcutContext(Qt::WidgetShortcut);
    connect(m_copyAddress, &QAction::triggered, this, &ResultActions::copyResultAddress);
    m_list.addAction(m_copyAddress);

    m_list.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_list, &QWidget::customContextMenuRequested, this, &ResultActions::showRowMenu);
}

ResultActions::~ResultActions() {
    cancelDownloads();
}

void ResultActions::openResultFolder() {
    const int row = m_list.selectedRow();
    if (row < 0) {
        showError(kSelectFirst);
        return;
    }
    // The desktop's FTP browser must log in as the search did: the address it gets carries the
    // entry's credentials, port and mode. What the user is shown does not.
    const std::string& location = m_list.results().location(row);
    const std::string entry = m_list.results().serverEntry(row);
    const std::optional<std::string> address = FolderAddressWithCredentials(location, entry);
    if (!address)
        return;
    if (!m_setup.prompts->openUrl(
            QUrl::fromEncoded(QByteArray::fromStdString(*address), QUrl::TolerantMode)))
        appendMessage(QStringLiteral("The desktop could not open %1")
                          .arg(DecodeServerText(HidePassword(*address))));
}

void ResultActions::saveSelectedResult() {
    const int row = m_list.selectedRow();
    if (row < 0) {
        showError(kSelectFirst);
        return;
    }
    // A running search may add rows while the dialog is open: keep this row's bytes.
    const std::string location = m_list.results().location(row);
    const std::string entry = m_list.results().serverEntry(row);
    const QString address = ShownAddress(location, entry);
    Result<DownloadRequest> request = MakeDownloadRequest(location, entry, m_setup.options, true);
    if (!request) {
        showError(QStringLiteral("Can't save %1: %2").arg(address, DescribeError(request.error())));
        return;
    }

    FileDialogRequest dialog;
    dialog.caption = QStringLiteral("Save file to the local computer");
    dialog.filter = QStringLiteral("All files (*)");
    dialog.suggestedName = SuggestedFileName(location);
    const QString chosen = m_setup.prompts->chooseSaveFile(m_setup.owner, dialog);
    if (chosen.isEmpty())
        return;

    request->target = std::filesystem::path(QFile::encodeName(chosen).toStdString());
    // The save dialog asked before it returned a name that exists: that is the consent.
    std::error_code ignored;
    request->replaceTarget = std::filesystem::exists(request->target, ignored);
    // Read when the download starts, as a search reads it when it starts.
    request->connect.passive = m_setup.passiveMode ? m_setup.passiveMode() : true;

    auto running = std::make_unique<Running>();
    running->address = address;
    running->target = chosen;
    running->download = std::make_unique<ResultDownload>(*m_setup.connector, std::move(*request));
    ResultDownload* download = running->download.get();

    auto* progress = new QProgressDialog(m_setup.owner);
    progress->setObjectName(QStringLiteral("downloadProgress"));
    progress->setWindowTitle(QStringLiteral("Zozevor"));
    progress->setLabelText(QStringLiteral("Downloading %1").arg(address));
    progress->setAccessibleName(progress->labelText());
    progress->setWindowModality(Qt::NonModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(500);
    progress->setRange(0, 0);
    running->progress = progress;
    connect(progress, &QProgressDialog::canceled, download, [download, progress] {
        progress->setLabelText(QStringLiteral("Cancelling..."));
        download->cancel();
    });
    auto* poll = new QTimer(progress);
    connect(poll, &QTimer::timeout, progress, [download, progress] {
        const std::uint64_t total = download->bytesTotal();
        const std::uint64_t done = download->bytesDone();
        if (total == 0 || progress->wasCanceled())
            return;
        progress->setRange(0, 1000);
        progress->setValue(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
    });
    poll->start(100);

    connect(download, &ResultDownload::finished, this,
            [this, download] { finishDownload(download); });
    m_downloads.push_back(std::move(running));
    download->start();
}

void ResultActions::copyResultAddress() {
    const int row = m_list.selectedRow();
    if (row < 0)
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(
            ResultAddress(m_list.results().location(row), m_list.results().serverEntry(row))));
}

void ResultActions::showRowMenu(const QPoint& position) {
    // On a row only: the row under the pointer becomes the selected one, which the items act on.
    const QModelIndex index = m_list.indexAt(position);
    if (!index.isValid())
        return;
    m_list.selectRow(index.row());

    auto* menu = new QMenu(&m_list);
    menu->setObjectName(QStringLiteral("resultMenu"));
    menu->setAccessibleName(QStringLiteral("Result"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Open folder")), &QAction::triggered, this,
            &ResultActions::openResultFolder);
    connect(menu->addAction(QStringLiteral("Save file")), &QAction::triggered, this,
            &ResultActions::saveSelectedResult);
    menu->addAction(m_copyAddress);
    menu->popup(m_list.viewport()->mapToGlobal(position));
}

void ResultActions::cancelDownloads() {
    for (const auto& running : m_downloads)
        running->download->cancel();
    for (const auto& running : m_downloads) {
        running->download->cancelAndWait();
        delete running->progress.data();
    }
    m_downloads.clear();
}

int ResultActions::runningDownloads() const {
    return static_cast<int>(m_downloads.size());
}

void ResultActions::finishDownload(ResultDownload* download) {
    const auto found =
        std::find_if(m_downloads.begin(), m_downloads.end(),
                     [download](const auto& r) { return r->download.get() == download; });
    if (found == m_downloads.end())
        return;
    std::unique_ptr<Running> running = std::move(*found);
    m_downloads.erase(found);
    delete running->progress.data();

    const Status outcome = running->download->outcome();
    const QString& address = running->address;
    // This slot runs inside the download's own signal; it goes away once that has returned.
    running->download.release()->deleteLater();

    if (outcome.ok()) {
        appendMessage(QStringLiteral("Saved %1 to %2").arg(address, running->target));
        emit downloadEnded(true);
        return;
    }
    if (outcome.error().code() == Error::Code::Cancelled) {
        appendMessage(QStringLiteral("Download of %1 cancelled").arg(address));
        emit downloadEnded(false);
        return;
    }
    const QString reason = DescribeError(outcome.error());
    appendMessage(QStringLiteral("Can't save %1: %2").arg(address, reason));
    QPointer<ResultActions> self(this);
    showError(QStringLiteral("Can't save %1 to %2:\n%3").arg(address, running->target, reason));
    if (self)
        emit downloadEnded(false);
}

void ResultActions::showError(const QString& text) {
    MessageBoxRequest box;
    box.icon = QMessageBox::Critical;
    box.caption = QStringLiteral("Error");
    box.text = text;
    box.buttons = QMessageBox::Ok;
    m_setup.prompts->showMessage(m_setup.owner, box);
}

void ResultActions::appendMessage(const QString& line) {
    if (m_setup.appendMessage)
        m_setup.appendMessage(line);
}

} // namespace zozevor
