/*
 * Turns a parsed server entry and the search options into connection parameters, taking from the
 * options and their netrc whatever the entry leaves out.
 */
#include "search/ServerConnect.h"

#include <optional>
#include <utility>

namespace zozevor {

ConnectParams ServerConnectParams(ServerAddress address, const SearchOptions& options,
                                  bool passive) {
    // The netrc is searched only when the entry carries no password, and a netrc password is taken
    // only once a user is known, so a netrc entry without a login never pairs its password with an
    // empty user.
    if (!address.hasPassword && !options.netrc.empty()) {
        const std::optional<NetrcEntry> found =
            FindNetrcEntry(options.netrc, address.host, address.user);
        if (found) {
            if (address.user.empty() && found->login)
                address.user = *found->login;
            if (found->password && !address.user.empty())
                address.password = *found->password;
        }
    }
    ConnectParams params;
    params.host = std::move(address.host);
    // Only the entry's own TLS mode picks kImplicitTlsPort: an Auto entry whose options.tls is
    // Implicit still gets options.port.
    params.port = address.port != 0                  ? address.port
                  : address.tls == TlsMode::Implicit ? kImplicitTlsPort
                                                     : options.port;
    params.user = std::move(address.user);
    params.password = std::move(address.password);
    params.tls = address.tls == TlsMode::Auto ? options.tls : address.tls;
    params.trustedFingerprints = options.trustedFingerprints;
    params.passive = passive;
    return params;
}

} // namespace zozevor
