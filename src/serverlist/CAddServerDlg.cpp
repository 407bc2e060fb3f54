#include "serverlist/CAddServerDlg.h"

#include "serverlist/ServerEntry.h"
#include "ui/ControlIds.h"
#include "ui/DialogUnits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zozevor {

namespace {

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, int id, QLabel* label, const QRect& place) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(place);
    label->setBuddy(edit);
    edit->setAccessibleName(label->text());
    return edit;
}

QPushButton* makeButton(QWidget* parent, int id, const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setGeometry(place);
    return button;
}

} // namespace

CAddServerDlg::CAddServerDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Input FTP server address:"));
    const DialogUnits units = DialogUnits::fromFont(font());

    m_ok = makeButton(this, ids::kOk, QStringLiteral("OK"), units.toPixels(7, 69, 50, 14));
    auto* cancel =
        makeButton(this, ids::kCancel, QStringLiteral("Cancel"), units.toPixels(129, 69, 50, 14));

    QLabel* hostLabel =
        makeLabel(this, QStringLiteral("FTP server name:"), units.toPixels(19, 15, 57, 8));
    QLabel* userLabel =
        makeLabel(this, QStringLiteral("User name:"), units.toPixels(39, 33, 37, 8));
    QLabel* passwordLabel =
        makeLabel(this, QStringLiteral("Password:"), units.toPixels(42, 51, 34, 8));
    m_host = makeEdit(this, ids::kAddHostEdit, hostLabel, units.toPixels(81, 13, 88, 13));
    m_user = makeEdit(this, ids::kAddUserEdit, userLabel, units.toPixels(81, 30, 88, 14));
    m_password =
        makeEdit(this, ids::kAddPasswordEdit, passwordLabel, units.toPixels(81, 48, 88, 14));
    m_user->setText(QStringLiteral("anonymous"));

    setTabOrder(m_ok, cancel);
    setTabOrder(cancel, m_host);
    setTabOrder(m_host, m_user);
    setTabOrder(m_user, m_password);

    // OK takes Enter wherever the focus is; Cancel only when it has the focus itself.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(units.toPixels(186, 90));
    m_ok->setFocus(Qt::OtherFocusReason);
}

QString CAddServerDlg::host() const {
    return m_host->text();
}

QString CAddServerDlg::userName() const {
    return m_user->text();
}

QString CAddServerDlg::password() const {
    return m_password->text();
}

std::string CAddServerDlg::serverEntry() const {
    return ComposeServerEntry(host().toStdString(), userName().toStdString(),
                              password().toStdString());
}

} // namespace zozevor
