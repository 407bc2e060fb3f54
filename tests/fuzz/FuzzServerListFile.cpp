// The list-file reader on any bytes: at most ten entries of at most 254 characters, the same
// entries however the bytes arrive in pieces, and what the writer makes of entries it accepts
// reads back the same.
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

    // Pieces of a size the input picks, as reads of a file deliver them.
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 7;
    zozevor::ServerListReader reader;
    for (std::size_t at = 0; at < bytes.size() && reader.feed(bytes.substr(at, piece));)
        at += piece;
    if (reader.finish() != entries)
        std::abort();
    return 0;
}
