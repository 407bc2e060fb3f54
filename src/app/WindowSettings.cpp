#include "app/WindowSettings.h"

#include <QSettings>

namespace zozevor {

namespace {

const QString kPassiveMode = QStringLiteral("passiveMode");
const QString kPattern = QStringLiteral("pattern");
const QString kLastListFile = QStringLiteral("lastListFile");
const QString kLastFolder = QStringLiteral("lastFolder");

} // namespace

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

} // namespace zozevor
