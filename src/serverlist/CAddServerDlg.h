#pragma once
// "Input FTP server address:": the host, user name and password of a new server entry, and
// below them its port and encryption. The focus starts in the host field; OK is the default
// button, so Enter anywhere offers the entry. OK refuses, with an Error box, an entry without a
// host, a port that is no number from 1 to 65535, fields that make no entry, and an entry longer
// than the limit; the dialog then stays open with what was typed. The user name starts as
// "anonymous"; the password shows in clear; an empty port is the encryption's default.
// Window thread only.

#include "serverlist/ServerAddress.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

class QComboBox;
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
    TlsMode encryption() const;
    // The choice the dialog starts with (the window's remembered one).
    void setEncryption(TlsMode mode);
    // The entry the fields compose, as ComposeServerAddress makes it; empty when they make none.
    std::string serverEntry() const;

private:
    void layOutLabels();
    // The port field: 0 when empty; Invalid unless 1 to 65535 in digits.
    Result<std::uint16_t> portNumber() const;
    Result<std::string> composeEntry() const;
    void refuse(const QString& text, QLineEdit* field);

    UserPrompts& m_prompts;
    QLineEdit* m_host;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_port;
    QComboBox* m_encryption;
    QPushButton* m_ok;
};

} // namespace zozevor
