#pragma once
// How the listings of our client and the connection that opened them talk to each other.
// Both run on the thread that owns the connection.

#include "common/Result.h"
#include "search/FtpConnection.h"

#include <memory>
#include <string>

namespace zozevor {

class ListingNames;

// A listing opened by our client.
class FtpClientListing : public FtpListing {
public:
    // The connection is going away: the listing ends and touches nothing of it any more.
    virtual void detach() = 0;
};

// What a listing asks of, and tells, the connection that opened it.
class ListingOwner {
public:
    virtual ~ListingOwner() = default;
    // The listing was closed: it is no longer the connection's open listing.
    virtual void listingClosed(const FtpListing& listing) = 0;
    // A LIST over a data connection of the plain path was read to its successful end and
    // held these entries: the moment to find out whether STAT lists the same.
    virtual void dataListingCompleted(const std::string& path, const ListingNames& names) = 0;
    // A listing of path over a data connection, for a STAT answer that held no listing.
    virtual Result<std::unique_ptr<FtpClientListing>> openDataListing(const std::string& path) = 0;
};

} // namespace zozevor
