#include "serverlist/ServerListFile.h"

#include "common/AtomicFile.h"
#include "serverlist/ServerAddress.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zozevor {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Blank, or a comment: nothing the reader loads, and nothing the writer may write.
bool isSkipped(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    return first == std::string_view::npos || text[first] == '#';
}

} // namespace

bool ServerListReader::feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (done())
            return false;
        if (m_pendingCr) {
            m_pendingCr = false;
            // A CR directly before an LF belongs to the line end.
            if (c != '\n')
                take('\r');
        }
        if (c == '\x1a') {
            m_ended = true;
        } else if (c == '\r') {
            m_pendingCr = true;
        } else if (c == '\n') {
            endPiece();
            m_line = Line::Leading;
        } else {
            take(c);
        }
    }
    return !done();
}

std::vector<std::string> ServerListReader::finish() {
    if (m_entries.size() < kMaxServers) {
        if (m_pendingCr)
            take('\r');
        endPiece();
    }
    m_pendingCr = false;
    m_ended = true;
    return std::move(m_entries);
}

bool ServerListReader::done() const {
    return m_ended || m_entries.size() >= kMaxServers;
}

void ServerListReader::take(char c) {
    if (m_line == Line::Comment)
        return;
    if (m_line == Line::Leading && c == '#') {
        m_line = Line::Comment;
        m_piece.clear();
        return;
    }
    if (m_line == Line::Leading && !isSpace(c))
        m_line = Line::Content;
    m_piece.push_back(c);
    if (m_piece.size() == kListPieceLength)
        endPiece();
}

void ServerListReader::endPiece() {
    // A C string ends at its first NUL.
    if (const std::size_t nul = m_piece.find('\0'); nul != std::string::npos)
        m_piece.resize(nul);
    // The rest of a line cut into pieces may itself look blank or like a comment: it is skipped
    // too, so that everything loaded is saved and loaded again the same.
    if (!isSkipped(m_piece) && m_entries.size() < kMaxServers)
        m_entries.push_back(m_piece);
    m_piece.clear();
}

std::vector<std::string> ParseServerList(std::string_view bytes) {
    ServerListReader reader;
    reader.feed(bytes);
    return reader.finish();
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
    ServerListReader reader;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            const std::string_view chunk(buffer, static_cast<std::size_t>(n));
            bytes.append(chunk);
            // Only the first ten entries count; a huge file is not worth holding whole.
            if (!reader.feed(chunk) || bytes.size() >= kListFileReadLimit)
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
    if (entry.find_first_not_of(" \t\r") == std::string_view::npos)
        return "it is empty";
    if (isSkipped(entry))
        return "it begins with # and would be read as a comment";
    return {};
}

Status SaveServerList(const std::string& path, const std::vector<std::string>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string problem = ServerListEntryProblem(entries[i]);
        if (!problem.empty())
            return Error::invalid("Entry " + std::to_string(i + 1) + " can't be saved: " + problem +
                                  ".");
    }

    // Passwords stay between the user and the servers: such a list is for its owner's eyes only.
    const bool holdsPassword =
        std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
            const Result<ServerAddress> address = ParseServerAddress(entry);
            return (address && address->hasPassword) || HidePassword(entry) != entry;
        });
    return WriteFileAtomically(path, FormatServerList(entries), 0666,
                               holdsPassword ? FileAccess::OwnerOnly : FileAccess::AsBefore);
}

} // namespace zozevor
