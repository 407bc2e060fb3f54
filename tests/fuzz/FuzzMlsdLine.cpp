// One MLSD line on any bytes: a parsed name is the line's own tail (a CR left at the very end
// is a line end), never empty.
#include "search/ListingParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    const zozevor::ListingLine parsed = zozevor::ParseMlsdLine(line);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (parsed.kind == zozevor::ListingLine::Kind::Entry) {
        const std::string& name = parsed.entry.name;
        if (name.empty() || name.size() > line.size() ||
            line.substr(line.size() - name.size()) != name)
            std::abort();
        if (parsed.entry.isDirectory && parsed.entry.isLink)
            std::abort();
    }
    return 0;
}
