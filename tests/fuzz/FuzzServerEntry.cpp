// SplitServerEntry and ComposeServerEntry on any bytes: the split parts must come from the
// entry, and composing an account's fields must split back into them.
#include "serverlist/ServerEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view entry(reinterpret_cast<const char*>(data), size);
    const zozevor::ServerEntryParts parts = zozevor::SplitServerEntry(entry);
    if (entry.substr(0, parts.serverText.size()) != parts.serverText)
        std::abort();
    if (!parts.startDirectory.empty() &&
        entry.substr(entry.size() - parts.startDirectory.size()) != parts.startDirectory)
        std::abort();
    if (parts.host.size() > entry.size() || parts.user.size() > entry.size())
        std::abort();

    // Fields free of separators survive a compose and split unchanged.
    const std::size_t third = size / 3;
    const std::string_view host = entry.substr(0, third);
    const std::string_view user = entry.substr(third, third);
    const std::string_view password = entry.substr(2 * third);
    const auto plain = [](std::string_view s) { return s.find_first_of(":@/") == s.npos; };
    if (plain(host) && plain(user) && plain(password) && !user.empty() && user != "anonymous") {
        const zozevor::ServerEntryParts back =
            zozevor::SplitServerEntry(zozevor::ComposeServerEntry(host, user, password));
        if (back.host != host || back.user != user ||
            back.password != (password.empty() ? zozevor::kDefaultPassword : password))
            std::abort();
    }
    return 0;
}
