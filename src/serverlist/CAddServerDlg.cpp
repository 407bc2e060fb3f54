/*
 * Builds the dialog that collects a new FTP server entry and checks it before closing with OK. The
 * constructor places labels, line edits, a TLS choice and OK/Cancel in dialog units taken from the
 * dialog's font, then widens the dialog when a label's text or the choice box needs more room.
 * accept() checks the fields in a fixed order: host, port, the composed entry, then its length. On
 * the first failure it shows an Error box through the UserPrompts it was given and puts the focus
 * on the field at fault, so the dialog stays open. The getters, including serverEntry(), read the
 * live widgets, so after the dialog closes they give what it held then.
 */
#include "serverlist/CAddServerDlg.h"

#include "serverlist/ServerEntry.h"
#include "ui/ControlIds.h"
#include "ui/DialogUnits.h"
#include "ui/UserPrompts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace zozevor {

namespace {

// Right-aligned and vertically centred, so the text ends next to the field it names; the widening
// step later keeps that right edge and grows the label to the left.
QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The object name holds the numeric control id as a decimal string. Making the label the buddy
// lets the label's shortcut, if it has one, move the focus to the edit. The label text also serves
// as the edit's accessible name.
QLineEdit* makeEdit(QWidget* parent, int id, QLabel* label, const QRect& place) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(place);
    label->setBuddy(edit);
    edit->setAccessibleName(label->text());
    return edit;
}

// As with the edits, the id goes into the object name in decimal.
QPushButton* makeButton(QWidget* parent, int id, const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setGeometry(place);
    return button;
}

// The choices in the order shown, each with the mode it composes.
struct EncryptionChoice {
    // Indices into kEncryptionChoices are the combo box's item indices. The constructor adds the
    // items in this order, and encryption() and setEncryption() map between index and mode through
    // the same array.
    const char* text;
    TlsMode mode;
};
constexpr EncryptionChoice kEncryptionChoices[] = {
    {"Use TLS when the server offers it", TlsMode::Auto},
    {"Require explicit TLS", TlsMode::RequireExplicit},
    {"Implicit TLS", TlsMode::Implicit},
    {"Plain FTP only", TlsMode::PlainOnly},
};

// Shared by accept() and portNumber(), so the user sees the same text whichever check rejects the
// port.
const QString kBadPort = QStringLiteral("Please, enter a port number from 1 to 65535, or leave the "
                                        "port empty for the usual one!");

// Only ASCII spaces, tabs and line ends count as blank, and an empty string is blank too, because
// all_of holds over no characters.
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
    // Every geometry below is given in dialog units and turned into pixels with these metrics, so
    // the layout scales with the font.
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
    // Prefilled with the anonymous account. ServerAddressFromFields treats this name like an empty
    // one and writes no credentials for it.
    m_user->setText(QStringLiteral("anonymous"));

    // Below the fields that were always there, which keep their places: port and encryption.
    QLabel* portLabel = makeLabel(this, QStringLiteral("Port:"), units.toPixels(42, 69, 34, 8));
    m_port = makeEdit(this, ids::kAddPortEdit, portLabel, units.toPixels(81, 66, 40, 14));
    // Five characters are enough for 65535. The digits hint only guides input methods, so
    // portNumber() still checks what was typed.
    m_port->setMaxLength(5);
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    QLabel* encryptionLabel =
        makeLabel(this, QStringLiteral("Encryption:"), units.toPixels(19, 87, 57, 8));
    m_encryption = new QComboBox(this);
    m_encryption->setObjectName(QString::number(ids::kAddEncryptionChoice));
    for (const EncryptionChoice& choice : kEncryptionChoices)
        m_encryption->addItem(QString::fromLatin1(choice.text));
    encryptionLabel->setBuddy(m_encryption);
    m_encryption->setAccessibleName(encryptionLabel->text());
    const QRect encryptionPlace = units.toPixels(81, 84, 98, 14);
    // The combo keeps its planned width unless its size hint, which follows the longest choice
    // text in the current font, asks for more.
    m_encryption->setGeometry(encryptionPlace.x(), encryptionPlace.y(),
                              std::max(encryptionPlace.width(), m_encryption->sizeHint().width()),
                              encryptionPlace.height());

    m_ok = makeButton(this, ids::kOk, QStringLiteral("OK"), units.toPixels(7, 105, 50, 14));
    auto* cancel =
        makeButton(this, ids::kCancel, QStringLiteral("Cancel"), units.toPixels(129, 105, 50, 14));

    // Reading order: the fields from the top, then OK and Cancel.
    setTabOrder(m_host, m_user);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_port);
    setTabOrder(m_port, m_encryption);
    setTabOrder(m_encryption, m_ok);
    setTabOrder(m_ok, cancel);

    // OK takes Enter wherever the focus is; Cancel only when it has the focus itself.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    cancel->setAutoDefault(false);
    // OK goes through the overridden accept(), which validates the fields; Cancel calls
    // QDialog::reject directly.
    connect(m_ok, &QPushButton::clicked, this, &CAddServerDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // As wide as before, or as the encryption choices need.
    const int margin = units.toPixelsX(7);
    // The width is 186 dialog units, or the combo's right edge plus one (right() is inclusive)
    // plus a 7-unit margin, whichever is larger. For example, with an 11-pixel margin and the
    // combo ending at pixel 300, the dialog is at least 312 pixels wide.
    setFixedSize(std::max(units.toPixelsX(186), m_encryption->geometry().right() + 1 + margin),
                 units.toPixelsY(126));
    // The labels stand right-aligned against their fields: each grows to the left when its text
    // needs more room, and should one reach past the margin, the whole dialog grows.
    for (QLabel* label : {hostLabel, userLabel, passwordLabel, portLabel, encryptionLabel})
        WidenToShowText(label, Qt::RightEdge);
    // Labels only grow leftward, so the smallest left edge shows whether any of them crossed the
    // margin.
    const int leftmost = std::min({hostLabel->geometry().left(), userLabel->geometry().left(),
                                   passwordLabel->geometry().left(), portLabel->geometry().left(),
                                   encryptionLabel->geometry().left()});
    if (leftmost < margin) {
        // All direct children move right by the same amount and the dialog widens by it, so the
        // layout keeps its shape. For example, a margin of 11 and a leftmost label at 3 give a
        // shift of 8.
        const int shift = margin - leftmost;
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->move(child->pos() + QPoint(shift, 0));
        setFixedSize(width() + shift, height());
    }

    m_host->setFocus(Qt::OtherFocusReason);
}

// Stops at the first failing check; refuse() keeps the typed text and the dialog open.
void CAddServerDlg::accept() {
    const std::string host = m_host->text().toStdString();
    // Only the part before the first '/' must hold something other than blanks. "/pub" alone is
    // refused, while "host/pub" passes. When there is no '/', find gives npos and substr takes the
    // whole text.
    if (isBlank(host.substr(0, host.find('/')))) {
        refuse(QStringLiteral("Please, enter the FTP server name!"), m_host);
        return;
    }
    // composeEntry() reads the port again; checking it here first gives the port its own message
    // and puts the focus on the port field.
    const Result<std::uint16_t> port = portNumber();
    if (!port) {
        refuse(kBadPort, m_port);
        return;
    }
    const Result<std::string> composed = composeEntry();
    if (!composed) {
        // The remaining composition errors carry the message ComposeServerAddress made; the focus
        // goes to the host field for all of them.
        refuse(QString::fromStdString(composed.error().text()), m_host);
        return;
    }
    const std::string& entry = *composed;
    // CheckServerEntryLength sets the limit; its error's description, not its text, is shown.
    if (const Status length = CheckServerEntryLength(entry); !length.ok()) {
        refuse(QString::fromStdString(length.error().description()), m_host);
        return;
    }
    QDialog::accept();
}

// Shows a Critical box with a single OK button through the prompts object, then puts the focus on
// the given field.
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

TlsMode CAddServerDlg::encryption() const {
    // currentIndex() is -1 when the combo has no current item; clamping it to 0 falls back to the
    // first choice.
    const int index = std::max(0, m_encryption->currentIndex());
    return kEncryptionChoices[index].mode;
}

// A mode that is not in the table leaves the current choice as it is.
void CAddServerDlg::setEncryption(TlsMode mode) {
    for (int i = 0; i < static_cast<int>(std::size(kEncryptionChoices)); ++i)
        if (kEncryptionChoices[i].mode == mode)
            m_encryption->setCurrentIndex(i);
}

Result<std::uint16_t> CAddServerDlg::portNumber() const {
    const QString text = m_port->text().trimmed();
    // 0 stands for "no port given"; ServerAddressFromFields then takes the port from the host
    // text, or none.
    if (text.isEmpty())
        return std::uint16_t{0};
    bool number = false;
    const uint value = text.toUInt(&number, 10);
    // Digits only: toUInt would also take "+21".
    const bool digits =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // After trimming, "021" passes as 21, while "0", "70000" and "2 1" fail.
    if (!number || !digits || value < 1 || value > 65535)
        return Error::invalid(kBadPort.toStdString());
    return static_cast<std::uint16_t>(value);
}

// Copies the widget texts into ServerFields and leaves validation and formatting to
// ComposeServerAddress; a port error is passed on unchanged.
Result<std::string> CAddServerDlg::composeEntry() const {
    const Result<std::uint16_t> port = portNumber();
    if (!port)
        return port.error();
    ServerFields fields;
    fields.host = host().toStdString();
    fields.port = *port;
    fields.user = userName().toStdString();
    fields.password = password().toStdString();
    fields.tls = encryption();
    return ComposeServerAddress(fields);
}

std::string CAddServerDlg::serverEntry() const {
    // The error's reason is dropped here; accept() has already refused such fields before OK
    // closes the dialog.
    Result<std::string> entry = composeEntry();
    return entry ? std::move(*entry) : std::string();
}

} // namespace zozevor
