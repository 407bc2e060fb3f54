#pragma once
// "About Zozevor": the program icon, the version and one line about the program, with OK.
// OK, Enter and Escape close it. Window thread only.

#include <QDialog>

namespace zozevor {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace zozevor
