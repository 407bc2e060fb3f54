#pragma once
// "Input FTP server address:": the host, user name and password of a new server entry.
// OK is the default button and has the focus when the dialog opens, so Enter adds an entry at
// once from whatever the fields hold. The user name starts as "anonymous"; the password shows in
// clear. Window thread only.

#include <QDialog>
#include <QString>
#include <string>

class QLineEdit;
class QPushButton;

namespace zozevor {

class CAddServerDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddServerDlg(QWidget* parent = nullptr);

    QString host() const;
    QString userName() const;
    QString password() const;
    // The entry the three fields compose, as ComposeServerEntry makes it.
    std::string serverEntry() const;

private:
    QLineEdit* m_host;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_ok;
};

} // namespace zozevor
