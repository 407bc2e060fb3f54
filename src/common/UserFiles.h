#pragma once
// The user's own small files (settings, trusted certificates, ~/.netrc): where home is, and
// reading one whole with a bound, so that a wrong path (a device, a huge file) costs nothing.

#include "common/Result.h"

#include <cstddef>
#include <optional>
#include <string>

namespace zozevor {

// $HOME, or the password database's home folder when HOME is not set; Error::Code::Io when
// neither knows one.
Result<std::string> HomeFolder();

// The file's bytes; nullopt when it does not exist. Error::Code::Io with the system's reason
// when it can't be read (a folder included), or when it holds more than limit bytes.
Result<std::optional<std::string>> ReadSmallFile(const std::string& path, std::size_t limit);

} // namespace zozevor
