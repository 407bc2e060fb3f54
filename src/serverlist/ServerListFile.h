#pragma once
// Server list files (".fsl"): one entry per line, read the way a text-mode C reader with a
// 255-byte buffer reads them, and written so that reading gives the same list back.

#include "common/Result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zozevor {

inline constexpr std::size_t kMaxServers = 10;
// Reading goes in pieces of at most this many characters; each piece is one entry.
inline constexpr std::size_t kListPieceLength = 254;

// The entries a file with these bytes holds: CR before LF dropped, Ctrl+Z ends the text, each
// piece up to and including the next LF (at most 254 characters) one entry, first ten only.
std::vector<std::string> ParseServerList(std::string_view bytes);

// The file's bytes, as far as ten entries can reach; Error::Code::Io with the system's reason
// when it cannot be opened or is a folder.
Result<std::string> ReadWholeFile(const std::string& path);

// The bytes the writer puts into a file: each entry, then LF.
std::string FormatServerList(const std::vector<std::string>& entries);

// Why an entry would not read back the same, or an empty text when it would.
std::string ServerListEntryProblem(std::string_view entry);

// Writes the entries to path atomically: a temporary file in the same folder, flushed to disk,
// then renamed over the target. A failed save leaves whatever was at path untouched. Entries
// that would not read back the same are refused before anything is written.
Status SaveServerList(const std::string& path, const std::vector<std::string>& entries);

} // namespace zozevor
