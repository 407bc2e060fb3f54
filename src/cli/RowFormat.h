#pragma once
// How zozevor-find writes a found file and a progress line. Everything here comes from a
// server's bytes, so every format keeps a row one row: tsv escapes (EscapedText.h), csv quotes,
// json escapes as JSON does. Pure functions; any thread.

#include "common/EscapedText.h"
#include "search/SearchSink.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zozevor::cli {

enum class RowFormat {
    Tsv,  // location, size and type, TAB between them; the location escaped
    Csv,  // the same three fields, quoted as RFC 4180 asks, the location byte for byte
    Json, // one object: server, path, name, size in bytes, size text and type
};

struct RowStyle {
    RowFormat format = RowFormat::Tsv;
    bool bytes = false;    // the size as a number of bytes instead of the size text (tsv, csv)
    bool nulEnds = false;  // a tsv or json row ends with NUL instead of its line end
    bool terminal = false; // rows go to a terminal, which a csv field must not reach raw either
    EscapedCharset charset = EscapedCharset::Utf8; // Ascii for a terminal that is not UTF-8
};

// One row, its end included: LF for tsv and json (NUL with nulEnds), CR LF for csv.
std::string FormatRow(const RowStyle& style, std::string_view location, std::uint64_t size);

// One line of standard error, without its end: the message escaped; a message in the server's
// own words (a refusal names nobody) follows its server's text and ": ".
std::string FormatMessageLine(const SearchMessage& message, EscapedCharset charset);

} // namespace zozevor::cli
