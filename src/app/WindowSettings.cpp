/*
 * Keeps the window's remembered choices in one QSettings store, each under its own fixed key.
 * Every getter passes a default or an empty value for a key that was never written, so a fresh
 * store reads as Passive mode on, pattern "*.*", no list file, no folder and Auto encryption. The
 * encryption mode is stored as a word from a table and read back by matching that word.
 */
#include "app/WindowSettings.h"

#include <QSettings>

namespace zozevor {

namespace {

const QString kPassiveMode = QStringLiteral("passiveMode");
const QString kPattern = QStringLiteral("pattern");
const QString kLastListFile = QStringLiteral("lastListFile");
const QString kLastFolder = QStringLiteral("lastFolder");
const QString kEncryption = QStringLiteral("encryption");

// Words rather than numbers in the file, so it reads and edits by hand.
struct EncryptionName {
    TlsMode mode;
    const char* name;
};
// setEncryption writes only a mode found in this table; any other mode leaves the stored word as
// it was.
constexpr EncryptionName kEncryptionNames[] = {{TlsMode::Auto, "auto"},
                                               {TlsMode::RequireExplicit, "explicit"},
                                               {TlsMode::Implicit, "implicit"},
                                               {TlsMode::PlainOnly, "plain"}};

} // namespace

// The default store is the native format in user scope, with "zozevor" as both organisation and
// application name.
WindowSettings::WindowSettings()
    : WindowSettings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 QStringLiteral("zozevor"),
                                                 QStringLiteral("zozevor"))) {}

WindowSettings::WindowSettings(std::unique_ptr<QSettings> store) : m_store(std::move(store)) {}

WindowSettings::~WindowSettings() = default;

bool WindowSettings::passiveMode() const {
    return m_store->value(kPassiveMode, true).toBool();
}

void WindowSettings::setPassiveMode(bool on) {
    m_store->setValue(kPassiveMode, on);
}

QString WindowSettings::pattern() const {
    return m_store->value(kPattern, QStringLiteral("*.*")).toString();
}

void WindowSettings::setPattern(const QString& pattern) {
    m_store->setValue(kPattern, pattern);
}

QString WindowSettings::lastListFile() const {
    return m_store->value(kLastListFile).toString();
}

void WindowSettings::setLastListFile(const QString& path) {
    // An empty path removes the key rather than storing "", so lastListFile() then reads as empty
    // through its missing-key default.
    if (path.isEmpty())
        m_store->remove(kLastListFile);
    else
        m_store->setValue(kLastListFile, path);
}

QString WindowSettings::lastFolder() const {
    return m_store->value(kLastFolder).toString();
}

void WindowSettings::setLastFolder(const QString& folder) {
    m_store->setValue(kLastFolder, folder);
}

TlsMode WindowSettings::encryption() const {
    // A missing key and any word not in the table, "AUTO" in capitals too, match no entry and fall
    // through to Auto.
    const QString name = m_store->value(kEncryption).toString();
    for (const EncryptionName& known : kEncryptionNames)
        if (name == QLatin1String(known.name))
            return known.mode;
    return TlsMode::Auto;
}

void WindowSettings::setEncryption(TlsMode mode) {
    for (const EncryptionName& known : kEncryptionNames)
        if (known.mode == mode)
            m_store->setValue(kEncryption, QString::fromLatin1(known.name));
}

} // namespace zozevor
