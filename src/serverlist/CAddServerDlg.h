#pragma once
// "Input FTP server address:": the host, user name and password of a new server entry.
// The focus starts in the host field; OK is the default button, so Enter anywhere offers the
// entry. OK refuses, with an Error box, an entry without a host and one longer than the limit,
// and the dialog then stays open with what was typed. The user name starts as "anonymous"; the
// password shows in clear. Window thread only.

#include <QDialog>
#include <QString>
#include <string>

class QLineEdit;
class QPushButton;

namespace zozevor {

class UserPrompts;

class CAddServerDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddServerDlg(UserPrompts& prompts, QWidget* parent = nullptr);

    // Closes the dialog with OK only when the fields make an entry that can be added.
    void accept() override;

    QString host() const;
    QString userName() const;
    QString password() const;
    // The entry the three fields compose, as ComposeServerEntry makes it.
    std::string serverEntry() const;

private:
    void layOutLabels();
    void refuse(const QString& text, QLineEdit* field);

    UserPrompts& m_prompts;
    QLineEdit* m_host;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_ok;
};

} // namespace zozevor
