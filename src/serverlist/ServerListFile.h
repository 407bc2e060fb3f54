#pragma once
// Server list files (".fsl"): one entry per line, read the way a text-mode C reader with a
// 255-byte buffer reads them, and written so that reading gives the same list back. Blank lines
// and comment lines (the first character other than a space or tab is "#") are skipped.

#include "common/Result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zozevor {

inline constexpr std::size_t kMaxServers = 10;
// Reading goes in pieces of at most this many characters; each piece is one entry.
inline constexpr std::size_t kListPieceLength = 254;

// A file is read at most this far: one of nothing but blank and comment lines ends here.
inline constexpr std::size_t kListFileReadLimit = std::size_t{1} << 20;

// Reads a list file's bytes as they arrive, in pieces of any size. A line is cut into pieces of
// at most 254 characters (CR before LF dropped, a NUL ends its piece's text); each piece is one
// entry unless it is blank or begins with "#" after spaces and tabs. A comment line is skipped
// whole, however long. Ctrl+Z ends the text; only the first ten entries count.
class ServerListReader {
public:
    // False once no further byte can count: ten entries are read or the text has ended.
    bool feed(std::string_view bytes);
    // The entries, with the last line's when it lacks its line end.
    std::vector<std::string> finish();

private:
    enum class Line { Leading, Comment, Content };

    void take(char c);
    void endPiece();
    bool done() const;

    std::vector<std::string> m_entries;
    std::string m_piece;
    Line m_line = Line::Leading; // Leading: only spaces and tabs so far
    bool m_pendingCr = false;    // a CR that is part of the line end if an LF follows
    bool m_ended = false;        // a Ctrl+Z was read
};

// The entries a file with these bytes holds (see ServerListReader).
std::vector<std::string> ParseServerList(std::string_view bytes);

// The file's bytes, as far as ten entries reach and at most kListFileReadLimit of them;
// Error::Code::Io with the system's reason when it cannot be opened or is a folder.
Result<std::string> ReadWholeFile(const std::string& path);

// The bytes the writer puts into a file: each entry, then LF.
std::string FormatServerList(const std::vector<std::string>& entries);

// Why an entry would not read back the same, or an empty text when it would.
std::string ServerListEntryProblem(std::string_view entry);

// Writes the entries to path atomically: a temporary file in the same folder, flushed to disk,
// then renamed over the target. A failed save leaves whatever was at path untouched. Entries
// that would not read back the same are refused before anything is written. A list that holds a
// password is readable by its owner only (0600), also when it replaces a file others could read.
Status SaveServerList(const std::string& path, const std::vector<std::string>& entries);

} // namespace zozevor
