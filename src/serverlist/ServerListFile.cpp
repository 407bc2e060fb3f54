#include "serverlist/ServerListFile.h"

#include "common/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zozevor {

std::vector<std::string> ParseServerList(std::string_view bytes) {
    if (const std::size_t eof = bytes.find('\x1a'); eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);

    std::vector<std::string> entries;
    std::string piece;
    std::size_t pos = 0;
    while (pos < bytes.size() && entries.size() < kMaxServers) {
        piece.clear();
        while (pos < bytes.size() && piece.size() < kListPieceLength) {
            char c = bytes[pos++];
            // A CR directly before an LF belongs to the line end.
            if (c == '\r' && pos < bytes.size() && bytes[pos] == '\n')
                c = bytes[pos++];
            if (c == '\n')
                break;
            piece.push_back(c);
        }
        // A C string ends at its first NUL.
        if (const std::size_t nul = piece.find('\0'); nul != std::string::npos)
            piece.resize(nul);
        entries.push_back(piece);
    }
    return entries;
}

Result<std::string> ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Error::io(path + ": " + SystemErrorText(errno));
    // Linux opens a folder for reading, and its first read fails: that would read as an empty
    // list and replace the user's list with nothing. A folder is no file that can be opened.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return Error::io(path + ": " + SystemErrorText(EISDIR));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            // Only the first ten entries count; a huge file is not worth holding whole.
            if (bytes.size() > kMaxServers * (kListPieceLength + 2))
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A read error ends the reading like the end of the file.
        break;
    }
    ::close(fd);
    return bytes;
}

std::string FormatServerList(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) {
        text += entry;
        text += '\n';
    }
    return text;
}

std::string ServerListEntryProblem(std::string_view entry) {
    if (entry.size() >= kListPieceLength)
        return "it is longer than " + std::to_string(kListPieceLength - 1) + " characters";
    if (entry.find('\n') != std::string_view::npos)
        return "it contains a line break";
    if (entry.find('\0') != std::string_view::npos)
        return "it contains a NUL character";
    if (entry.find('\x1a') != std::string_view::npos)
        return "it contains a Ctrl+Z character";
    if (!entry.empty() && entry.back() == '\r')
        return "it ends with a carriage return";
    return {};
}

Status SaveServerList(const std::string& path, const std::vector<std::string>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string problem = ServerListEntryProblem(entries[i]);
        if (!problem.empty())
            return Error::invalid("Entry " + std::to_string(i + 1) + " can't be saved: " + problem +
                                  ".");
    }

    return WriteFileAtomically(path, FormatServerList(entries));
}

} // namespace zozevor
