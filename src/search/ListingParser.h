#pragma once
// Turns the lines of directory listings into entries. Pure functions: no sockets, no state.

#include "search/ListingEntry.h"

#include <string>
#include <string_view>

namespace zozevor {

struct ListingLine {
    enum class Kind {
        Entry,        // entry is filled
        SelfOrParent, // the listed directory itself or its parent (MLSD cdir/pdir, "." or "..")
        Unparsable,   // not an entry ("total 12", junk): skipped
    };
    Kind kind = Kind::Unparsable;
    ListingEntry entry;
};

// One line of an MLSD (or MLST) listing: "fact=value;fact=value; name". The line end is
// already removed. Facts are case-insensitive; the name is everything after the first space
// that follows the facts, kept byte for byte.
ListingLine ParseMlsdLine(std::string_view line);
// The "unique" fact of such a line, as MLST gives one for the path it was asked about (the
// line's leading space removed); empty when there is none.
std::string MlstUniqueId(std::string_view line);

// One line of a LIST listing in any of the formats servers use: Unix "ls -l" and its variants
// (with or without group, numeric owners, device files, "name -> target" links, year or time),
// DOS/IIS ("<DIR>") and EPLF ("+facts\tname"). The line end is already removed.
ListingLine ParseListLine(std::string_view line);

} // namespace zozevor
