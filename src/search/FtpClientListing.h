#pragma once
// A listing of our own client, which the connection that opened it can ask whether it is
// still being read.

#include "search/FtpConnection.h"

namespace zozevor {

class FtpClientListing : public FtpListing {
public:
    // Reading has stopped: the end was reached, the listing failed or it was closed.
    virtual bool ended() const = 0;
};

} // namespace zozevor
