// One LIST line (Unix, DOS/IIS or EPLF) on any bytes: a parsed name is a non-empty part of the
// line, "." and ".." are never entries, and a link is never a directory.
#include "search/ListingParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const zozevor::ListingLine parsed = zozevor::ParseListLine(line);
    if (parsed.kind == zozevor::ListingLine::Kind::Entry) {
        const std::string& name = parsed.entry.name;
        if (name.empty() || line.find(name) == std::string_view::npos)
            std::abort();
        if (name == "." || name == "..")
            std::abort();
        if (parsed.entry.isDirectory && parsed.entry.isLink)
            std::abort();
    }
    return 0;
}
