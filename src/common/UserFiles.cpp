/*
 * Finds the user's home folder, from HOME first and the password database second, and reads a
 * small file whole, failing once it passes a byte limit.
 */
#include "common/UserFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace zozevor {

Result<std::string> HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0)
        return std::string(home);
    passwd entry{};
    passwd* found = nullptr;
    // If the entry's strings need more room than this, getpwuid_r fails and the Error::io below is
    // returned.
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != 0)
        return std::string(found->pw_dir);
    return Error::io("No home folder is known.");
}

Result<std::optional<std::string>> ReadSmallFile(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is not an error: it gives an empty optional, unlike every other open
        // failure.
        if (errno == ENOENT)
            return std::optional<std::string>();
        return Error::io("Can't read " + path + ": " + SystemErrorText(errno));
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            // Checked after each append, so up to one buffer past limit is read before failing; a
            // limit of 0 still accepts an empty file.
            if (bytes.size() > limit) {
                ::close(fd);
                return Error::io(path + " is too large (more than " + std::to_string(limit) +
                                 " bytes).");
            }
            continue;
        }
        // A read cut short by a signal is retried; n == 0 is end of file.
        if (n < 0 && errno == EINTR)
            continue;
        // errno is saved before close, which may overwrite it.
        const int error = n < 0 ? errno : 0;
        ::close(fd);
        if (error != 0)
            return Error::io("Can't read " + path + ": " + SystemErrorText(error));
        return std::optional<std::string>(std::move(bytes));
    }
}

} // namespace zozevor
