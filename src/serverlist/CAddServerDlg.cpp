#include "serverlist/CAddServerDlg.h"

#include "serverlist/ServerEntry.h"
#include "ui/ControlIds.h"
#include "ui/DialogUnits.h"
#include "ui/UserPrompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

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

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

} // namespace

CAddServerDlg::CAddServerDlg(UserPrompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_prompts(prompts) {
    setWindowTitle(QStringLiteral("Input FTP server address:"));
    const DialogUnits units = DialogUnits::fromFont(font());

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

    m_ok = makeButton(this, ids::kOk, QStringLiteral("OK"), units.toPixels(7, 69, 50, 14));
    auto* cancel =
        makeButton(this, ids::kCancel, QStringLiteral("Cancel"), units.toPixels(129, 69, 50, 14));

    // Reading order: the three fields from the top, then OK and Cancel.
    setTabOrder(m_host, m_user);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, cancel);

    // OK takes Enter wherever the focus is; Cancel only when it has the focus itself.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &CAddServerDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(units.toPixels(186, 90));
    // The labels stand right-aligned against their fields: each grows to the left when its text
    // needs more room, and should one reach past the margin, the whole dialog grows.
    for (QLabel* label : {hostLabel, userLabel, passwordLabel})
        WidenToShowText(label, Qt::RightEdge);
    const int margin = units.toPixelsX(7);
    const int leftmost = std::min({hostLabel->geometry().left(), userLabel->geometry().left(),
                                   passwordLabel->geometry().left()});
    if (leftmost < margin) {
        const int shift = margin - leftmost;
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->move(child->pos() + QPoint(shift, 0));
        setFixedSize(width() + shift, height());
    }

    m_host->setFocus(Qt::OtherFocusReason);
}

void CAddServerDlg::accept() {
    const std::string entry = serverEntry();
    if (isBlank(SplitServerEntry(entry).host)) {
        refuse(QStringLiteral("Please, enter the FTP server name!"), m_host);
        return;
    }
    if (const Status length = CheckServerEntryLength(entry); !length.ok()) {
        refuse(QString::fromStdString(length.error().description()), m_host);
        return;
    }
    QDialog::accept();
}

void CAddServerDlg::refuse(const QString& text, QLineEdit* field) {
    m_prompts.showMessage(this,
                          {QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok});
    field->setFocus(Qt::OtherFocusReason);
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
