// Escaping of server bytes for the terminal: a table of the hostile cases, then properties that
// every byte string must have: one line, no control character, valid UTF-8, and a way back to
// the very bytes the server sent, read with a decoder written from the documented scheme.

#include "common/EscapedText.h"

#include "Utf8Bytes.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>

namespace zozevor {
namespace {

// One case of the table: the raw bytes a server might send, and the exact text EscapeText must
// give for each charset. The name is also the generated test name, so it must be unique and made
// only of letters, digits and underscores.
struct EscapeRow {
    const char* name;
    std::string bytes;
    std::string utf8;  // EscapedCharset::Utf8
    std::string ascii; // EscapedCharset::Ascii
};

// gtest finds this by argument lookup and prints a failing case by its name instead of its bytes.
void PrintTo(const EscapeRow& row, std::ostream* os) {
    *os << row.name;
}

class EscapeTable : public ::testing::TestWithParam<EscapeRow> {};

// The one-argument call is compared with utf8, so the default charset must behave as
// EscapedCharset::Utf8.
TEST_P(EscapeTable, GivesTheDocumentedEscapes) {
    EXPECT_EQ(EscapeText(GetParam().bytes), GetParam().utf8);
    EXPECT_EQ(EscapeText(GetParam().bytes, EscapedCharset::Ascii), GetParam().ascii);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EscapeTable,
    ::testing::Values(
        EscapeRow{"plain_ascii_as_it_is", "pub/a b-c_d.txt", "pub/a b-c_d.txt", "pub/a b-c_d.txt"},
        EscapeRow{"empty", "", "", ""},
        EscapeRow{"utf8_letters_as_they_are", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80",
                  "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "caf\\u00e9 \\u65e5 \\U0001f600"},
        EscapeRow{"backslash_doubled", "a\\b\\x41", "a\\\\b\\\\x41", "a\\\\b\\\\x41"},
        EscapeRow{"tab_forging_a_column", "a\t99 Mbytes\tprogram", "a\\t99 Mbytes\\tprogram",
                  "a\\t99 Mbytes\\tprogram"},
        EscapeRow{"line_feed_forging_a_row", "a\nh/b.txt", "a\\nh/b.txt", "a\\nh/b.txt"},
        EscapeRow{"carriage_return_hiding_the_location", "evil\rgood.txt", "evil\\rgood.txt",
                  "evil\\rgood.txt"},
        EscapeRow{"nul_bel_backspace", std::string("a\0b\a\b", 5), "a\\x00b\\x07\\x08",
                  "a\\x00b\\x07\\x08"},
        EscapeRow{"screen_clear", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H", "\\x1b[2J\\x1b[H"},
        EscapeRow{"window_title", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\x1b]0;owned\\x07"},
        EscapeRow{"clipboard_write", "\x1b]52;c;cm0gLXJmIH4=\x1b\\",
                  "\\x1b]52;c;cm0gLXJmIH4=\\x1b\\\\", "\\x1b]52;c;cm0gLXJmIH4=\\x1b\\\\"},
        EscapeRow{"del", "a\x7F", "a\\x7f", "a\\x7f"},
        EscapeRow{"c1_csi_and_nel_as_utf8",
                  "\xC2\x9B"
                  "2J\xC2\x85",
                  "\\u009b2J\\u0085", "\\u009b2J\\u0085"},
        EscapeRow{"c1_csi_as_a_latin1_byte",
                  "\x9B"
                  "2J",
                  "\\x9b2J", "\\x9b2J"},
        EscapeRow{"latin1_letter", "caf\xE9", "caf\\xe9", "caf\\xe9"},
        EscapeRow{"bidi_override_reversing_an_extension", "invoice\xE2\x80\xAEtxt.exe",
                  "invoice\\u202etxt.exe", "invoice\\u202etxt.exe"},
        EscapeRow{"bidi_isolates", "\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069",
                  "\\u2066x\\u2069"},
        EscapeRow{"marks_and_zero_width", "\xE2\x80\x8F\xD8\x9C\xE2\x80\x8B\xEF\xBB\xBF",
                  "\\u200f\\u061c\\u200b\\ufeff", "\\u200f\\u061c\\u200b\\ufeff"},
        EscapeRow{"line_and_paragraph_separators",
                  "a\xE2\x80\xA8"
                  "b\xE2\x80\xA9",
                  "a\\u2028b\\u2029", "a\\u2028b\\u2029"},
        EscapeRow{"tag_character_beyond_the_bmp", "x\xF3\xA0\x81\x81", "x\\U000e0041",
                  "x\\U000e0041"},
        EscapeRow{"overlong_slash", "\xC0\xAF", "\\xc0\\xaf", "\\xc0\\xaf"},
        EscapeRow{"encoded_surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
        EscapeRow{"beyond_u10ffff", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80",
                  "\\xf4\\x90\\x80\\x80"},
        EscapeRow{"sequence_cut_short_by_the_end", "a\xE2\x82", "a\\xe2\\x82", "a\\xe2\\x82"},
        EscapeRow{"sequence_cut_short_by_ascii",
                  "\xE2\x82"
                  "A",
                  "\\xe2\\x82A", "\\xe2\\x82A"},
        EscapeRow{"bytes_that_never_start_a_sequence", "\xF5\xFF\x80", "\\xf5\\xff\\x80",
                  "\\xf5\\xff\\x80"}),
    [](const ::testing::TestParamInfo<EscapeRow>& info) { return info.param.name; });

// The documented scheme read back: \\ \t \n \r \xHH \uHHHH \UHHHHHHHH.
std::optional<std::uint32_t> ReadHex(const std::string& text, std::size_t at, std::size_t digits) {
    // Too few characters left means a truncated escape. at never exceeds the size here, because
    // Unescape checks that the letter exists before stepping past it, so the subtraction cannot
    // wrap.
    if (text.size() - at < digits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        const char c = text[i];
        // Only lowercase hex is read, as the table expects, so an uppercase escape breaks the
        // round trip instead of slipping through. At most eight digits make 32 bits, so value
        // cannot overflow.
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<std::uint32_t>(c - 'a' + 10);
        else
            return std::nullopt;
    }
    return value;
}

// Reads escaped text back to bytes from the escape forms alone. A lone final backslash, an unknown
// letter, or a short or non-hex number gives nullopt, which never equals the expected bytes, so a
// malformed escape fails the round-trip check.
std::optional<std::string> Unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '\\') {
            bytes += text[at++];
            continue;
        }
        if (at + 1 >= text.size())
            return std::nullopt;
        const char kind = text[at + 1];
        at += 2;
        std::size_t digits = 0;
        switch (kind) {
        case '\\':
            bytes += '\\';
            continue;
        case 't':
            bytes += '\t';
            continue;
        case 'n':
            bytes += '\n';
            continue;
        case 'r':
            bytes += '\r';
            continue;
        case 'x':
            digits = 2;
            break;
        case 'u':
            digits = 4;
            break;
        case 'U':
            digits = 8;
            break;
        default:
            return std::nullopt;
        }
        const std::optional<std::uint32_t> value = ReadHex(text, at, digits);
        if (!value)
            return std::nullopt;
        if (kind == 'x')
            bytes += static_cast<char>(*value);
        else
            testing::AppendUtf8(bytes, *value);
        at += digits;
    }
    return bytes;
}

// Nothing a terminal or a reader of lines would act on: no C0, DEL or C1 byte outside valid
// UTF-8, no invisible code point, and only valid UTF-8.
void ExpectSafe(const std::string& text, EscapedCharset charset) {
    // ASSERT ends the check at the first bad sequence, since its length is unknown and the walk
    // could not advance. In Ascii every code point must be below 0x7F, which shuts out DEL as
    // well.
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<Utf8CodePoint> point = ReadUtf8(text, at);
        ASSERT_TRUE(point.has_value()) << "not UTF-8 at " << at << " of " << text;
        EXPECT_FALSE(IsInvisibleCodePoint(point->value)) << "at " << at << " of " << text;
        if (charset == EscapedCharset::Ascii) {
            EXPECT_LT(point->value, 0x7Fu) << "at " << at << " of " << text;
        }
        at += point->length;
    }
}

// Each of the 256 bytes alone, in both charsets. From 0x80 up, none of them is valid UTF-8 on its
// own, so these exercise the escapes for stray bytes.
TEST(EscapeProperties, EveryByteAloneIsSafeAndComesBack) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string bytes(1, static_cast<char>(byte));
        for (const EscapedCharset charset : {EscapedCharset::Utf8, EscapedCharset::Ascii}) {
            const std::string escaped = EscapeText(bytes, charset);
            ExpectSafe(escaped, charset);
            EXPECT_EQ(Unescape(escaped), bytes) << "byte " << byte;
        }
    }
}

TEST(EscapeProperties, RandomBytesAreSafeAndComeBack) {
    // Mostly the bytes that make trouble: controls, backslashes, UTF-8 lead and continuation
    // bytes, pieces of escapes; a fixed seed, so a failure repeats.
    const std::string pieces[] = {"\\",           "x",        "u",    "1b",       "\x1b",
                                  "\r\n",         "\t",       "\x7f", "\xC2\x9B", "\x9B",
                                  "\xE2\x80\xAE", "\xC3",     "\xA9", "\xF0\x9F", "\x98\x80",
                                  "\xED\xB0\x80", "\xEF\xBB", "a",    "\0",       "\xFF"};
    // mt19937 is fully specified, so with the same standard library's distributions the 20000
    // strings repeat on every run. Each string has zero to 24 pieces, so the empty string occurs,
    // and neighbouring pieces such as \xC3 then \xA9 can join into a valid character.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        for (int i = length(random); i > 0; --i)
            bytes += pieces[pick(random)];
        for (const EscapedCharset charset : {EscapedCharset::Utf8, EscapedCharset::Ascii}) {
            const std::string escaped = EscapeText(bytes, charset);
            ExpectSafe(escaped, charset);
            // ASSERT stops the test at the first string that fails and prints its escaped text,
            // instead of going on through the remaining rounds.
            ASSERT_EQ(Unescape(escaped), bytes) << escaped;
        }
    }
}

// Printable ASCII with a valid é and €, nothing the default Utf8 charset escapes, so the bytes
// must come back identical.
TEST(EscapeProperties, TextWithoutAnythingToEscapeIsUnchanged) {
    const std::string text =
        "Search finished on server u:p@ftp.example.org! caf\xC3\xA9 \xE2\x82\xAC";
    EXPECT_EQ(EscapeText(text), text);
}

} // namespace
} // namespace zozevor
