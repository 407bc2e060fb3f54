#pragma once
// Credentials from a netrc file (~/.netrc), read as curl and lftp read it, so that passwords
// need not be typed on a command line. Pure functions besides the reading of the file.
//
// The file is a run of tokens separated by spaces, tabs and line ends:
//   machine NAME   starts the entry for host NAME (compared without regard to case)
//   default        starts the entry for any host not named by a machine entry
//   login NAME, password TEXT   belong to the entry they follow
//   account TEXT   is skipped with its value
//   macdef NAME    is skipped with the macro's body, up to the next empty line
// A token may be written in double quotes, then holding spaces, with \" \\ \n \r \t escapes
// (as curl accepts them). A "#" that starts a token starts a comment up to the end of its
// line. Tokens that mean nothing here are skipped.

#include "common/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zozevor {

struct NetrcEntry {
    std::string machine; // empty for the default entry
    bool isDefault = false;
    std::optional<std::string> login;
    std::optional<std::string> password;
    bool operator==(const NetrcEntry&) const = default;
};

// Every machine and default entry in file order, or Error::Code::Invalid naming the line of an
// unclosed quote or a keyword without its value.
Result<std::vector<NetrcEntry>> ParseNetrc(std::string_view text);

// The entry that serves host: the first machine entry that names it, else the default entry.
// With a user, only entries whose login is that user (or that have no login) count, so an
// entry gives a password for the right account only.
std::optional<NetrcEntry> FindNetrcEntry(const std::vector<NetrcEntry>& entries,
                                         std::string_view host, std::string_view user = {});

// ~/.netrc of the home folder (HOME, or the password database).
Result<std::string> DefaultNetrcPath();

// The file's entries; none when it does not exist, unless mustExist. Error::Code::Io when it
// can't be read, Error::Code::Invalid (with the path) when it can't be parsed.
Result<std::vector<NetrcEntry>> ReadNetrcFile(const std::string& path, bool mustExist);

} // namespace zozevor
