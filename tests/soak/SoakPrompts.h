#pragma once
// Answers the window's boxes and dialogs as RecordingPrompts does, and notes with every box how
// many rows the result list held at that moment and whether the window was still searching:
// the final box must report exactly the rows shown, on a window that is idle again.
// Window thread only.

#include "RecordingPrompts.h"

#include <functional>
#include <vector>

namespace zozevor {
class CSearchDlg;
class ResultList;
} // namespace zozevor

namespace zozevor::soak {

struct BoxMoment {
    int rowsShown = 0;
    bool searching = false;
};

class SoakPrompts : public testing::RecordingPrompts {
public:
    // Both must outlive every box; set once the window exists.
    void watch(const CSearchDlg* window, const ResultList* results);

    QMessageBox::StandardButton showMessage(QWidget* owner,
                                            const MessageBoxRequest& request) override;

    std::vector<BoxMoment> moments; // one per entry of messages
    // Called after each box has been recorded (the soak's event loop quits on it).
    std::function<void()> boxShown;

private:
    const CSearchDlg* m_window = nullptr;
    const ResultList* m_results = nullptr;
};

} // namespace zozevor::soak
