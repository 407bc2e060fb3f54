/*
 * Cuts a location at its first and last "/" into server text, folder and name, as views into the
 * caller's string.
 */
#include "results/LocationParts.h"

namespace zozevor {

LocationParts SplitLocation(std::string_view location) {
    const std::size_t first = location.find('/');
    if (first == std::string_view::npos)
        return LocationParts{location, {}, {}};
    const std::size_t last = location.rfind('/');
    LocationParts parts;
    parts.server = location.substr(0, first);
    // With one "/", as in "h/f", the folder is "/" and the name "f".
    parts.folder = first == last ? location.substr(first, 1) : location.substr(first, last - first);
    parts.name = location.substr(last + 1);
    return parts;
}

} // namespace zozevor
