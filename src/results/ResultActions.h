#pragma once
// The commands on the selected result: openResultFolder hands the row's folder address to the
// desktop, saveSelectedResult fetches the file over a connection of its own on a thread of its
// own while the window stays usable, and copyResultAddress puts the row's address on the
// clipboard. A right click on a row offers all three; Ctrl+C in the list copies. Every box,
// dialog and address goes through UserPrompts. Window thread only. Destroying the object cancels
// running downloads and joins their threads.

#include "search/FtpConnector.h"
#include "search/SearchOptions.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QAction;
class QPoint;
class QWidget;

namespace zozevor {

class ResultDownload;
class ResultList;
class UserPrompts;

struct ResultActionsSetup {
    QWidget* owner = nullptr;          // owns boxes, dialogs and progress dialogs
    UserPrompts* prompts = nullptr;    // required
    FtpConnector* connector = nullptr; // required: the window's session (its timeouts apply)
    SearchOptions options;             // those of the window's searches
    std::function<bool()> passiveMode; // read when a download starts; passive when unset
    std::function<void(const QString&)> appendMessage; // one line at the end of the Messages pane
};

// The address the desktop gets for a folder address made of a server's bytes: every byte passes
// unchanged except those a URL cannot carry as they are (non-ASCII, control characters, "%", "#"
// and "?"), which are percent-encoded byte for byte.
QUrl FolderUrl(std::string_view address);

class ResultActions : public QObject {
    Q_OBJECT

public:
    ResultActions(ResultList& list, ResultActionsSetup setup, QObject* parent = nullptr);
    ~ResultActions() override;
    ResultActions(const ResultActions&) = delete;
    ResultActions& operator=(const ResultActions&) = delete;

    // Hands the selected row's folder to the desktop; an Error box when no row is selected.
    void openResultFolder();
    // Asks where the selected row's file goes and fetches it in the background.
    void saveSelectedResult();
    // Ctrl+C in the list and "Copy address" of a row's menu: the selected row's ftp:// address,
    // without its password (ResultAddress), as the clipboard's text. Nothing without a selection.
    void copyResultAddress();

    // Cancels every running download and waits for its thread; their files are cleaned up and
    // nothing more is reported. Prompt: every wait of a download is cancellable. Call at Exit.
    void cancelDownloads();
    int runningDownloads() const;

signals:
    // After the outcome of a download has been reported (tests wait on it).
    void downloadEnded(bool saved);

private:
    struct Running;

    void showError(const QString& text);
    void appendMessage(const QString& line);
    void finishDownload(ResultDownload* download);
    void showRowMenu(const QPoint& position);

    ResultList& m_list;
    ResultActionsSetup m_setup;
    QAction* m_copyAddress = nullptr; // owned by the list
    std::vector<std::unique_ptr<Running>> m_downloads;
};

} // namespace zozevor
