// ParseNetrc on any bytes: it ends, and every entry it reads is found again by its own host and
// login.
#include "common/AsciiText.h"
#include "serverlist/Netrc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zozevor::Result<std::vector<zozevor::NetrcEntry>> entries = zozevor::ParseNetrc(text);
    if (!entries.ok()) {
        if (entries.error().text().rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    for (const zozevor::NetrcEntry& entry : entries.value()) {
        if (entry.isDefault && !entry.machine.empty())
            std::abort();
        if (entry.isDefault)
            continue;
        const auto found =
            zozevor::FindNetrcEntry(entries.value(), entry.machine, entry.login.value_or(""));
        // An earlier entry for the same host may serve first; it must serve that host.
        if (!found || found->isDefault ||
            !zozevor::EqualsIgnoringCase(found->machine, entry.machine))
            std::abort();
    }
    return 0;
}
