#pragma once
// What a server offers in its answer to FEAT (RFC 2389), as far as our client cares.
// Pure parsing; any thread.

#include "search/FtpReplies.h"

#include <string>

namespace zozevor {

struct FtpFeatures {
    bool answered = false; // FEAT was understood; without it, nothing below is known
    bool mlsd = false;     // MLSD listings (offered as "MLST ..." or "MLSD")
    bool utf8 = false;
    bool size = false;
    bool uniqueFact = false; // MLST offers the "unique" fact, on or off
    // The MLST facts we rely on, "type;size;unique;" as far as offered, when one of them is
    // offered but not switched on by default (no "*"): worth an "OPTS MLST" of its own.
    std::string mlstFactsToEnable;
};

FtpFeatures ParseFeatures(const FtpReply& reply);

} // namespace zozevor
