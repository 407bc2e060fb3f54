#include "common/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zozevor {

namespace {

Status IoFailure(const std::string& what, int error) {
    return Error::io(what + ": " + SystemErrorText(error));
}

} // namespace

Status WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode,
                           FileAccess access) {
    // Replace what the link points to, not the link itself.
    std::string target = path;
    char resolved[PATH_MAX];
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr)
        target = resolved;

    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : folder) + ".";
    temp += (slash == std::string::npos ? target : target.substr(slash + 1)) + ".XXXXXX";

    // mkstemp creates the file 0600: no one else can open it before its mode is set.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return IoFailure("Can't create a file in " + folder, errno);

    // Keep the permissions of the file being replaced; a new file gets the ones asked for.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = newFileMode & ~mask;
    }
    if (access == FileAccess::OwnerOnly)
        mode &= ~mode_t{077};
    ::fchmod(fd, mode);

    std::size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return IoFailure("Can't write " + path, error);
    }
    return Status::success();
}

} // namespace zozevor
