#pragma once
// A location (server text, folder path and name joined by "/") taken apart again. The one place
// that knows how a location is put together, for every output that shows its parts.

#include <string_view>

namespace zozevor {

struct LocationParts {
    std::string_view server; // the server text: everything before the first "/"
    // From the first "/" up to the last one, that last one left out; "/" at the root.
    std::string_view folder;
    std::string_view name; // everything after the last "/"
};

// The server text holds no "/", so the first "/" ends it. A name is whatever follows the last
// "/". A location without any "/" is all server text, with an empty folder and name.
LocationParts SplitLocation(std::string_view location);

} // namespace zozevor
