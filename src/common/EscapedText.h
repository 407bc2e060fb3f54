#pragma once
// Bytes a server sent, made safe to show as one line: nothing in them can move a terminal's
// cursor, retitle it, write its clipboard, reorder the line or end it. The escapes are visible
// and reversible, so two different names never look the same:
//
//   \\                     a backslash
//   \t  \n  \r             TAB, LF, CR
//   \xHH                   any other byte below 0x20, DEL (0x7f), and each byte that is not part
//                          of valid UTF-8 (so a Latin-1 name shows as \xe9, not as a guess)
//   \uHHHH  \UHHHHHHHH     the C1 controls U+0080 to U+009F, the Unicode format characters
//                          (category Cf: bidi overrides and isolates, zero-width characters,
//                          tags...), and the line and paragraph separators U+2028, U+2029
//
// H is a lowercase hexadecimal digit. Everything else is copied as it is, so the result is valid
// UTF-8 holding no control character. Pure functions; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zozevor {

enum class EscapedCharset {
    Utf8,  // as above
    Ascii, // every code point above U+007F escaped too: for a terminal that is not UTF-8, where
           // the bytes of a valid UTF-8 letter can read as C1 controls
};

std::string EscapeText(std::string_view bytes, EscapedCharset charset = EscapedCharset::Utf8);

// A JSON string (quotes included) that is pure ASCII or valid UTF-8: control and invisible
// characters (IsInvisibleCodePoint) as \u escapes, and each byte that is not part of valid UTF-8
// as a lone surrogate \udc80 to \udcff, as Python's "surrogateescape" reads it back.
std::string JsonString(std::string_view bytes, EscapedCharset charset);

// One UTF-8 sequence: its code point and its length in bytes.
struct Utf8CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};

// The sequence that starts at bytes[at]; nothing when the bytes there are not valid UTF-8 (a
// stray continuation byte, an overlong form, a surrogate, a value above U+10FFFF, a sequence
// cut short).
std::optional<Utf8CodePoint> ReadUtf8(std::string_view bytes, std::size_t at);

// Code points that change how a line is shown instead of showing themselves: C0, DEL, C1, the
// format characters and the line and paragraph separators.
bool IsInvisibleCodePoint(char32_t c);

} // namespace zozevor
