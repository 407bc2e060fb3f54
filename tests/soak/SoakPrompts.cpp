/*
 * Records, for each box and before the base class records and answers it, how many result rows
 * were shown and whether the window was searching, then calls boxShown.
 */
#include "SoakPrompts.h"

#include "app/CSearchDlg.h"
#include "results/ResultList.h"

namespace zozevor::soak {

void SoakPrompts::watch(const CSearchDlg* window, const ResultList* results) {
    m_window = window;
    m_results = results;
}

QMessageBox::StandardButton SoakPrompts::showMessage(QWidget* owner,
                                                     const MessageBoxRequest& request) {
    BoxMoment moment;
    if (m_results != nullptr)
        moment.rowsShown = m_results->results().rowCount();
    if (m_window != nullptr)
        moment.searching = m_window->isSearching();
    moments.push_back(moment);
    const QMessageBox::StandardButton answer = RecordingPrompts::showMessage(owner, request);
    // This runs after recording, so a waiter counting messages already sees this box.
    if (boxShown)
        boxShown();
    return answer;
}

} // namespace zozevor::soak
