#pragma once
// Replacing a file so that a reader sees either the old bytes or the new ones, never a part.

#include "common/Result.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace zozevor {

// Who may read what is written.
enum class FileAccess {
    AsBefore,  // a replaced file keeps its permissions, a new one gets newFileMode
    OwnerOnly, // as AsBefore, less every permission of group and others: for secrets
};

// Writes bytes to a temporary file in path's folder, flushes it to disk and renames it over
// path. A link is followed: what it points to is replaced, the link stays. A replaced file
// keeps its permissions; a new one gets newFileMode less the umask; OwnerOnly then takes away
// group's and others'. The temporary file is readable by its owner only while the bytes go in.
// On failure whatever was at path is untouched and no temporary file is left; Error::Code::Io
// with the system's reason.
Status WriteFileAtomically(const std::string& path, std::string_view bytes,
                           mode_t newFileMode = 0666, FileAccess access = FileAccess::AsBefore);

} // namespace zozevor
