// "Search in last listings": the pattern applied to what the last searches of the listed
// servers kept, without the network; servers with nothing kept are searched for real.

#include "app/CSearchDlg.h"
#include "app/MessagesPane.h"
#include "results/ResultList.h"
#include "results/ResultModel.h"
#include "search/KeptListing.h"
#include "search/Messages.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>

namespace zozevor {

namespace {

const QString kProductName = QStringLiteral("Zozevor");
constexpr int kEntryBytesRole = Qt::UserRole; // as the server list holds each entry's bytes

// The local time of day a listing was taken.
QString ListingTime(std::int64_t takenAt) {
    return QDateTime::fromSecsSinceEpoch(takenAt).toLocalTime().toString(
        QStringLiteral("HH:mm:ss"));
}

} // namespace

void CSearchDlg::OnSearchLastListings() {
    // While a search runs the result list is its own; the Stop button ends it first.
    if (m_searching)
        return;
    m_results->results().clear();
    // The line tells of a run; the servers searched for real below start one of their own.
    clearProgress();
    if (m_servers->count() == 0) {
        showError(QStringLiteral("FTP servers list is empty!"));
        return;
    }
    const std::string pattern = m_pattern->text().toStdString();
    std::vector<std::string> entries;
    if (m_chosenOnly->isChecked()) {
        QListWidgetItem* chosen = m_servers->currentItem();
        if (chosen == nullptr || !chosen->isSelected()) {
            showError(QStringLiteral("Select a FTP server please."));
            return;
        }
        entries.push_back(chosen->data(kEntryBytesRole).toByteArray().toStdString());
    } else {
        entries = serverEntries();
    }

    std::vector<std::string> unkept;
    for (const std::string& entry : entries) {
        const std::shared_ptr<const KeptListing> listing = m_kept.find(entry);
        if (!listing) {
            unkept.push_back(entry);
            continue;
        }
        static_cast<void>(SearchKeptListing(
            *listing, pattern,
            [this, &entry](const std::string& location, std::uint64_t size) {
                m_results->results().addResultRow(location, size, entry);
            },
            m_options.walk.maxDepth));
        m_messages->AppendMessage("Searched the listing of " +
                                  ListingTime(listing->takenAt()).toStdString() + " on server " +
                                  listing->serverText());
    }
    if (!unkept.empty() && startRun(pattern, unkept))
        return; // its end shows the number of files, these rows included
    const QString text = QString::fromStdString(
        messages::searchFinished(static_cast<std::size_t>(m_results->results().rowCount())));
    m_prompts.showMessage(this, {QMessageBox::NoIcon, kProductName, text, QMessageBox::Ok});
}

} // namespace zozevor
