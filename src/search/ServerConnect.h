#pragma once
// How a connection to an entry's server is set up: one place for the search and for whatever
// later connects to the same server for a found file, so both reach it alike.

#include "search/FtpConnector.h"
#include "search/SearchOptions.h"
#include "serverlist/ServerAddress.h"

namespace zozevor {

// The parameters for the address: its port, else 990 for implicit TLS, else the options' port;
// its TLS mode, else (no scheme) the options'; the options' trusted certificates; credentials
// from the options' netrc when the entry gives none (or a user without a password).
ConnectParams ServerConnectParams(ServerAddress address, const SearchOptions& options,
                                  bool passive);

} // namespace zozevor
