#pragma once
// The FTP operations the directory walk relies on. The walk sees only these two small
// interfaces, so a test can hand it a connection that fails exactly where it wants.

#include "common/Result.h"
#include "search/ListingEntry.h"

#include <memory>
#include <string>
#include <vector>

namespace zozevor {

// An open listing of one directory: a reader that hands out entries and decides nothing. Only
// one listing is open on a connection at a time; the connection's next command ends it.
class FtpListing {
public:
    virtual ~FtpListing() = default;
    // The next entry of the directory; false at the end of the listing or on any failure.
    // The entries that stand for the directory itself and its parent are never delivered.
    virtual bool next(ListingEntry& entry) = 0;
    // Ends the listing; reading stops where it is. Safe to call twice.
    virtual void close() = 0;
    // After the end: a remark of the server's worth telling the user (for example that it cut
    // the listing short), else empty.
    virtual std::string notice() const { return {}; }
    // The server's unique id of the listed directory, when the connection learnt it along
    // with the listing; else empty.
    virtual std::string directoryId() const { return {}; }
};

// A logged-in control connection.
class FtpConnection {
public:
    virtual ~FtpConnection() = default;
    // Refused with the server's reply when it will not change there.
    virtual Status changeDirectory(const std::string& path) = 0;
    // The server's name for the current directory (257 reply, doubled quotes undone).
    virtual Result<std::string> currentDirectory() = 0;
    // A listing of the directory named by path, or of the current directory when path is empty.
    // Refused when the directory cannot be listed (450/550), Invalid when the path cannot be
    // sent safely; any other error means the connection itself failed.
    virtual Result<std::unique_ptr<FtpListing>> openListing(const std::string& path) = 0;
    // Directories that will be listed soon, in the order they were met, each by the path
    // openListing will be given: a connection may ask for them ahead of time. A hint only.
    virtual void willList(const std::vector<std::string>& /*paths*/) {}
    // Says goodbye and releases the connection. Safe to call twice.
    virtual void close() = 0;
    // Whether listings were asked for ahead of time on this connection: a server that broke
    // it off may not bear that, and may be searched again without.
    virtual bool listedAhead() const { return false; }
};

} // namespace zozevor
