#pragma once
// What the window remembers from one run to the next: Passive mode, the pattern, the last list
// file, the folder the file dialogs last used and the add dialog's last encryption choice. Kept by
// QSettings under the organisation and application name "zozevor" (on Linux
// ~/.config/zozevor/zozevor.conf). Window thread only.

#include "serverlist/ServerAddress.h"

#include <QString>
#include <memory>

class QSettings;

namespace zozevor {

class WindowSettings {
public:
    // The user's own settings.
    WindowSettings();
    // Settings kept in store.
    explicit WindowSettings(std::unique_ptr<QSettings> store);
    ~WindowSettings();
    WindowSettings(const WindowSettings&) = delete;
    WindowSettings& operator=(const WindowSettings&) = delete;

    bool passiveMode() const; // on when never set
    void setPassiveMode(bool on);
    QString pattern() const; // "*.*" when never set
    void setPattern(const QString& pattern);
    QString lastListFile() const; // an absolute path; empty when none
    void setLastListFile(const QString& path);
    QString lastFolder() const; // empty when none
    void setLastFolder(const QString& folder);
    TlsMode encryption() const; // Auto when never set or unreadable
    void setEncryption(TlsMode mode);

private:
    std::unique_ptr<QSettings> m_store;
};

} // namespace zozevor
