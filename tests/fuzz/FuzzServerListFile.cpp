// The list-file reader on any bytes: at most ten entries of at most 254 characters, and what
// the writer makes of entries it accepts reads back the same.
#include "serverlist/ServerListFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> entries = zozevor::ParseServerList(bytes);
    if (entries.size() > zozevor::kMaxServers)
        std::abort();
    bool savable = true;
    for (const std::string& entry : entries) {
        if (entry.size() > zozevor::kListPieceLength)
            std::abort();
        savable = savable && zozevor::ServerListEntryProblem(entry).empty();
    }
    if (savable && zozevor::ParseServerList(zozevor::FormatServerList(entries)) != entries)
        std::abort();
    return 0;
}
