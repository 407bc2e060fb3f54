// ParseServerAddress, FormatServerAddress and the texts shown on any bytes: what is read is
// sendable and writes back to the same address, the shown texts never depend on the password,
// and hiding the password removes exactly it.
#include "serverlist/ServerAddress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using zozevor::ServerAddress;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool Sendable(const std::string& text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

void CheckAddress(std::string_view entry, ServerAddress& address) {
    Check(!address.host.empty());
    Check(Sendable(address.user) && Sendable(address.password) && Sendable(address.host) &&
          Sendable(address.startDirectory));
    Check(address.startDirectory.empty() || address.startDirectory.front() == '/');
    Check(address.hasPassword || address.password.empty());
    Check(address.effectivePort() != 0);

    // Written again, it reads as the same address; a URL can always be written.
    zozevor::Result<std::string> written = zozevor::FormatServerAddress(address);
    Check(written.ok() || address.tls == zozevor::TlsMode::Auto);
    if (written.ok()) {
        zozevor::Result<ServerAddress> back = zozevor::ParseServerAddress(written.value());
        Check(back.ok() && back.value() == address);
    }

    // Nothing shown depends on the password.
    ServerAddress other = address;
    other.password = address.password + "x";
    other.hasPassword = true;
    Check(zozevor::ServerDisplayText(other) == zozevor::ServerDisplayText(address));
    Check(zozevor::ServerUrl(other, false) == zozevor::ServerUrl(address, false));

    // HidePassword removes one run that is longer than the password, and nothing when none.
    const std::string hidden = zozevor::HidePassword(entry);
    if (!address.hasPassword) {
        Check(hidden == entry);
        return;
    }
    Check(hidden.size() < entry.size());
    std::size_t start = 0;
    while (start < hidden.size() && hidden[start] == entry[start])
        ++start;
    const std::size_t removed = entry.size() - hidden.size();
    Check(std::string(entry.substr(0, start)) + std::string(entry.substr(start + removed)) ==
          hidden);
    Check(removed >= address.password.size() + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view entry(reinterpret_cast<const char*>(data), size);
    zozevor::Result<ServerAddress> address = zozevor::ParseServerAddress(entry);
    if (address.ok())
        CheckAddress(entry, address.value());
    else
        Check(!address.error().text().empty());

    // The add dialog's fields from the same bytes: whatever is composed reads back as them.
    if (size < 2)
        return 0;
    const std::string_view fieldBytes = entry.substr(2);
    const std::size_t third = fieldBytes.size() / 3;
    zozevor::ServerFields fields;
    fields.tls = static_cast<zozevor::TlsMode>(data[0] % 4);
    fields.port = static_cast<std::uint16_t>(data[1] % 4 == 0 ? 0 : data[1] * 257u);
    fields.host = fieldBytes.substr(0, third);
    fields.user = fieldBytes.substr(third, third);
    fields.password = fieldBytes.substr(2 * third);
    zozevor::Result<std::string> composed = zozevor::ComposeServerAddress(fields);
    if (composed.ok()) {
        zozevor::Result<ServerAddress> expected = zozevor::ServerAddressFromFields(fields);
        zozevor::Result<ServerAddress> back = zozevor::ParseServerAddress(composed.value());
        Check(expected.ok() && back.ok() && back.value() == expected.value());
    }
    return 0;
}
