// zozevor-find's rows and progress lines from hostile server bytes, in every format and with
// every output option; and the rows kept for --sort, with their bound.

#include "Utf8Bytes.h"
#include "cli/FindSink.h"
#include "cli/RowFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <poll.h>
#include <random>
#include <string>
#include <vector>

namespace zozevor::cli {
namespace {

using namespace std::string_literals;

// 5 << 30 = 5,368,709,120 bytes, a size too wide for 32 bits; its size text is "5120 Mbytes", and
// with bytes shown it is written in full.
constexpr std::uint64_t kFiveGiB = std::uint64_t{5} << 30;

// One location and size, with the exact row expected from it in each of the three formats. The
// size text rounds down to a whole unit: 1023 gives "1023 bytes", 1024 gives "1 Kbytes" and 2048
// gives "2 Kbytes".
struct FormatRowCase {
    const char* name;
    std::string location;
    std::uint64_t size;
    std::string tsv;
    std::string csv;
    std::string json;
};

void PrintTo(const FormatRowCase& row, std::ostream* os) {
    *os << row.name;
}

class RowFormats : public ::testing::TestWithParam<FormatRowCase> {};

// One style is reused and only its format is changed, so every other RowStyle field stays at its
// default for all three rows.
TEST_P(RowFormats, WriteOneRowThatCarriesTheName) {
    const FormatRowCase& row = GetParam();
    RowStyle style;
    style.format = RowFormat::Tsv;
    EXPECT_EQ(FormatRow(style, row.location, row.size), row.tsv);
    style.format = RowFormat::Csv;
    EXPECT_EQ(FormatRow(style, row.location, row.size), row.csv);
    style.format = RowFormat::Json;
    EXPECT_EQ(FormatRow(style, row.location, row.size), row.json);
}

// Builds an expected JSON row. The location is split into server, path and name, with the keys in
// this fixed order and the row ended by a line feed. The split is at the last '/':
// "h/pub/evil\nh/x.exe..." gives server "h", path "/pub/evil\nh" and name "x.exe...", and a file
// at the root gets path "/".
std::string Json(const std::string& server, const std::string& path, const std::string& name,
                 const std::string& size, const std::string& sizeText, const std::string& type) {
    return "{\"server\":\"" + server + "\",\"path\":\"" + path + "\",\"name\":\"" + name +
           "\",\"size\":" + size + ",\"size_text\":\"" + sizeText + "\",\"type\":\"" + type +
           "\"}\n";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RowFormats,
    ::testing::Values(
        FormatRowCase{"plain", "h/pub/a.txt", 1023, "h/pub/a.txt\t1023 bytes\tdocument\n",
                      "h/pub/a.txt,1023 bytes,document\r\n",
                      Json("h", "/pub", "a.txt", "1023", "1023 bytes", "document")},
        FormatRowCase{"at_the_root_with_credentials", "u:p@h/x.zip", 1024,
                      "u:p@h/x.zip\t1 Kbytes\tarchive\n", "u:p@h/x.zip,1 Kbytes,archive\r\n",
                      Json("u:p@h", "/", "x.zip", "1024", "1 Kbytes", "archive")},
        FormatRowCase{"tab_forging_fields", "h/a\t9 Mbytes\tprogram.txt", 5,
                      "h/a\\t9 Mbytes\\tprogram.txt\t5 bytes\tdocument\n",
                      "h/a\t9 Mbytes\tprogram.txt,5 bytes,document\r\n",
                      Json("h", "/", "a\\t9 Mbytes\\tprogram.txt", "5", "5 bytes", "document")},
        FormatRowCase{"line_feed_forging_a_row", "h/pub/evil\nh/x.exe\t1 bytes\tprogram.txt", 1,
                      "h/pub/evil\\nh/x.exe\\t1 bytes\\tprogram.txt\t1 bytes\tdocument\n",
                      "\"h/pub/evil\nh/x.exe\t1 bytes\tprogram.txt\",1 bytes,document\r\n",
                      Json("h", "/pub/evil\\nh", "x.exe\\t1 bytes\\tprogram.txt", "1", "1 bytes",
                           "document")},
        FormatRowCase{"carriage_return_hiding_the_location", "h/evil.exe\rh/ok.txt", 3,
                      "h/evil.exe\\rh/ok.txt\t3 bytes\tdocument\n",
                      "\"h/evil.exe\rh/ok.txt\",3 bytes,document\r\n",
                      Json("h", "/evil.exe\\rh", "ok.txt", "3", "3 bytes", "document")},
        FormatRowCase{
            "escape_sequences", "h/\x1b]0;owned\x07\x1b[2J.txt", 7,
            "h/\\x1b]0;owned\\x07\\x1b[2J.txt\t7 bytes\tdocument\n",
            "h/\x1b]0;owned\x07\x1b[2J.txt,7 bytes,document\r\n",
            Json("h", "/", "\\u001b]0;owned\\u0007\\u001b[2J.txt", "7", "7 bytes", "document")},
        FormatRowCase{"backspace_bell_nul_del", "h/a\b\a\0\x7F.c"s, 1,
                      "h/a\\x08\\x07\\x00\\x7f.c\t1 bytes\tdocument\n",
                      "h/a\b\a\0\x7F.c,1 bytes,document\r\n"s,
                      Json("h", "/", "a\\b\\u0007\\u0000\\u007f.c", "1", "1 bytes", "document")},
        FormatRowCase{"bidi_override", "h/invoice\xE2\x80\xAEtxt.exe", 2048,
                      "h/invoice\\u202etxt.exe\t2 Kbytes\tprogram\n",
                      "h/invoice\xE2\x80\xAEtxt.exe,2 Kbytes,program\r\n",
                      Json("h", "/", "invoice\\u202etxt.exe", "2048", "2 Kbytes", "program")},
        FormatRowCase{"c1_control",
                      "h/\xC2\x9B"
                      "2J.mp3",
                      9, "h/\\u009b2J.mp3\t9 bytes\tmedia\n",
                      "h/\xC2\x9B"
                      "2J.mp3,9 bytes,media\r\n",
                      Json("h", "/", "\\u009b2J.mp3", "9", "9 bytes", "media")},
        FormatRowCase{"not_utf8", "h/d\xE9j\xE0/caf\xE9.txt", 1,
                      "h/d\\xe9j\\xe0/caf\\xe9.txt\t1 bytes\tdocument\n",
                      "h/d\xE9j\xE0/caf\xE9.txt,1 bytes,document\r\n",
                      Json("h", "/d\\udce9j\\udce0", "caf\\udce9.txt", "1", "1 bytes", "document")},
        FormatRowCase{"utf8_as_it_is", "h/caf\xC3\xA9/\xF0\x9F\x98\x80.mp3", 1,
                      "h/caf\xC3\xA9/\xF0\x9F\x98\x80.mp3\t1 bytes\tmedia\n",
                      "h/caf\xC3\xA9/\xF0\x9F\x98\x80.mp3,1 bytes,media\r\n",
                      Json("h", "/caf\xC3\xA9", "\xF0\x9F\x98\x80.mp3", "1", "1 bytes", "media")},
        FormatRowCase{"quotes_commas_backslashes", "h/a \"b\", c\\d.txt", 1,
                      "h/a \"b\", c\\\\d.txt\t1 bytes\tdocument\n",
                      "\"h/a \"\"b\"\", c\\d.txt\",1 bytes,document\r\n",
                      Json("h", "/", "a \\\"b\\\", c\\\\d.txt", "1", "1 bytes", "document")},
        FormatRowCase{"five_gib", "h/pub.old/image.iso", kFiveGiB,
                      "h/pub.old/image.iso\t5120 Mbytes\tother\n",
                      "h/pub.old/image.iso,5120 Mbytes,other\r\n",
                      Json("h", "/pub.old", "image.iso", "5368709120", "5120 Mbytes", "other")},
        FormatRowCase{"folder", "h/pub/.hidden", 0xFFFFFFFFu,
                      "h/pub/.hidden\t4095 Mbytes\tfolder\n",
                      "h/pub/.hidden,4095 Mbytes,folder\r\n",
                      Json("h", "/pub", ".hidden", "4294967295", "4095 Mbytes", "folder")}),
    [](const ::testing::TestParamInfo<FormatRowCase>& info) { return info.param.name; });

// One whole RowStyle, one location and size, and the single row expected from them.
struct StyleCase {
    const char* name;
    RowStyle style;
    std::string location;
    std::uint64_t size;
    std::string row;
};

void PrintTo(const StyleCase& row, std::ostream* os) {
    *os << row.name;
}

// Builds a style with all its options spelled out; each one left unnamed by a case takes its
// default here: not bytes, line feed ends, not a terminal, UTF-8 charset.
RowStyle Style(RowFormat format, bool bytes = false, bool nulEnds = false, bool terminal = false,
               EscapedCharset charset = EscapedCharset::Utf8) {
    RowStyle style;
    style.format = format;
    style.bytes = bytes;
    style.nulEnds = nulEnds;
    style.terminal = terminal;
    style.charset = charset;
    return style;
}

class RowOptions : public ::testing::TestWithParam<StyleCase> {};

TEST_P(RowOptions, ChangeTheRowAsDocumented) {
    EXPECT_EQ(FormatRow(GetParam().style, GetParam().location, GetParam().size), GetParam().row);
}

// With bytes, TSV and CSV show the exact number in place of the size text, while JSON always
// carries both. With nulEnds, only the final line feed becomes a NUL, and a line feed inside the
// name is still escaped. On a terminal, CSV is escaped like TSV but keeps its quoting. With the
// Ascii charset, even valid UTF-8 is escaped, and JSON writes a code point above U+FFFF as a
// surrogate pair.
INSTANTIATE_TEST_SUITE_P(
    Table, RowOptions,
    ::testing::Values(
        StyleCase{"tsv_bytes", Style(RowFormat::Tsv, true), "h/image.iso", kFiveGiB,
                  "h/image.iso\t5368709120\tother\n"},
        StyleCase{"csv_bytes", Style(RowFormat::Csv, true), "h/image.iso", kFiveGiB,
                  "h/image.iso,5368709120,other\r\n"},
        StyleCase{"json_has_both_sizes_anyway", Style(RowFormat::Json, true), "h/a.c", 1535,
                  "{\"server\":\"h\",\"path\":\"/\",\"name\":\"a.c\",\"size\":1535,"
                  "\"size_text\":\"1 Kbytes\",\"type\":\"document\"}\n"},
        StyleCase{"tsv_nul_ends", Style(RowFormat::Tsv, false, true), "h/a\nb", 1,
                  "h/a\\nb\t1 bytes\tother\0"s},
        StyleCase{"json_nul_ends", Style(RowFormat::Json, false, true), "h/a", 1,
                  "{\"server\":\"h\",\"path\":\"/\",\"name\":\"a\",\"size\":1,"
                  "\"size_text\":\"1 bytes\",\"type\":\"other\"}\0"s},
        StyleCase{"csv_on_a_terminal_is_escaped", Style(RowFormat::Csv, false, false, true),
                  "h/a\r\n\x1b[2J,\"\xE2\x80\xAE\xE9.txt", 1,
                  "\"h/a\\r\\n\\x1b[2J,\"\"\\u202e\\xe9.txt\",1 bytes,document\r\n"},
        StyleCase{"tsv_on_a_terminal_that_is_not_utf8",
                  Style(RowFormat::Tsv, false, false, true, EscapedCharset::Ascii),
                  "h/caf\xC3\xA9 \xC4\x9B"
                  "2J",
                  1, "h/caf\\u00e9 \\u011b2J\t1 bytes\tother\n"},
        StyleCase{"json_on_a_terminal_that_is_not_utf8",
                  Style(RowFormat::Json, false, false, true, EscapedCharset::Ascii),
                  "h/caf\xC3\xA9\xF0\x9F\x98\x80\xFF", 1,
                  "{\"server\":\"h\",\"path\":\"/\",\"name\":\"caf\\u00e9\\ud83d\\ude00\\udcff\","
                  "\"size\":1,\"size_text\":\"1 bytes\",\"type\":\"other\"}\n"}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return info.param.name; });

// A JSON string read back as its own reader would, bytes that are not UTF-8 coming back from
// \udc80..\udcff as Python's surrogateescape gives them; nothing when it is not valid JSON.
std::optional<std::string> ReadJsonString(const std::string& json) {
    // Checks both quotes are there; this also guarantees json.size() - 1, used below as the
    // closing quote's index, cannot underflow.
    if (json.size() < 2 || json.front() != '"' || json.back() != '"')
        return std::nullopt;
    std::string bytes;
    const auto appendUtf8 = [&bytes](std::uint32_t c) { testing::AppendUtf8(bytes, c); };
    const auto hex4 = [&json](std::size_t at) -> std::optional<std::uint32_t> {
        if (at + 4 > json.size() - 1)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const char c = json[i];
            // Hex digits are read in either case, as JSON allows.
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return value;
    };
    // Stops before the closing quote; each pass takes one raw byte or one whole escape.
    for (std::size_t at = 1; at < json.size() - 1;) {
        const unsigned char c = static_cast<unsigned char>(json[at]);
        // Bytes from 0x80 up pass through raw, so UTF-8 and stray high bytes written unescaped
        // come back unchanged.
        if (c < 0x20 || c == '"')
            return std::nullopt; // JSON allows neither raw
        if (c != '\\') {
            bytes += static_cast<char>(c);
            ++at;
            continue;
        }
        const char kind = json[at + 1];
        at += 2;
        // The two strings line up by position: 'n' at index 5 maps to the line feed at index 5.
        const std::string simple = "\"\\/bfnrt";
        const std::string meaning = "\"\\/\b\f\n\r\t";
        if (const std::size_t i = simple.find(kind); i != std::string::npos && kind != 0) {
            bytes += meaning[i];
            continue;
        }
        if (kind != 'u')
            return std::nullopt;
        const std::optional<std::uint32_t> unit = hex4(at);
        if (!unit)
            return std::nullopt;
        at += 4;
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            if (json.compare(at, 2, "\\u") != 0)
                return std::nullopt;
            const std::optional<std::uint32_t> low = hex4(at + 2);
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                return std::nullopt;
            at += 6;
            appendUtf8(0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
        } else if (*unit >= 0xDC80 && *unit <= 0xDCFF) {
            bytes += static_cast<char>(*unit - 0xDC00);
        } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
            return std::nullopt; // a lone surrogate that stands for no byte
        } else {
            // Any other unit is a code point of its own, written back as UTF-8.
            appendUtf8(*unit);
        }
    }
    return bytes;
}

// Property test. For 5000 random names, in both charsets, the TSV row must have exactly two tabs,
// a single line feed and only at its end, and no carriage return. JSON must also be lossless:
// reading back the JSON string of the name has to give the very same bytes.
TEST(RowFormatProperties, HostileBytesKeepTsvToThreeFieldsAndJsonExact) {
    // Short byte strings, each aimed at one escaping or splitting rule, plus a plain letter;
    // random names are glued together from them, so pieces also meet across their borders.
    const std::string pieces[] = {"\t",
                                  "\n",
                                  "\r",
                                  "\x1b",
                                  "\\",
                                  "\"",
                                  ",",
                                  "/",
                                  "\xE2\x80\xAE",
                                  "\xC2\x9B",
                                  "\x9B",
                                  "\xE9",
                                  "\xF0\x9F\x98\x80",
                                  "\xED\xB2\x80",
                                  std::string(1, '\0'),
                                  "a",
                                  "\x7F",
                                  "\xC3"};
    // A fixed seed makes every run draw the same 5000 names, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 16);
    for (int round = 0; round < 5000; ++round) {
        std::string name;
        for (int i = length(random); i > 0; --i) {
            const std::string& piece = pieces[pick(random)];
            name += piece == "/" ? "_" : piece; // one name: the folder is checked on its own
        }
        for (const EscapedCharset charset : {EscapedCharset::Utf8, EscapedCharset::Ascii}) {
            RowStyle style;
            style.charset = charset;
            // A default RowStyle, whose row the checks below read as TSV.
            const std::string tsv = FormatRow(style, "h/pub/" + name, 1);
            ASSERT_EQ(std::count(tsv.begin(), tsv.end(), '\t'), 2) << tsv;
            // The first line feed must be the last byte, so no escaped byte can split the row in
            // two.
            ASSERT_EQ(tsv.find('\n'), tsv.size() - 1) << tsv;
            ASSERT_EQ(tsv.find('\r'), std::string::npos) << tsv;

            // Only the name is checked here, so the JSON path and server split does not affect the
            // round trip.
            const std::string json = JsonString(name, charset);
            ASSERT_EQ(ReadJsonString(json), name) << json;
        }
    }
}

// One search message and the line it must give. A message whose last field is true carries text
// from a server, and its line is prefixed with the message's server.
struct MessageCase {
    const char* name;
    SearchMessage message;
    std::string line;
};

void PrintTo(const MessageCase& row, std::ostream* os) {
    *os << row.name;
}

class MessageLines : public ::testing::TestWithParam<MessageCase> {};

// The line comes back without its ending. Both the server name and the text are escaped as in TSV:
// \r\n becomes \\r\\n, so a refusal of many lines stays on one line and cannot fake a progress
// line.
TEST_P(MessageLines, AreOneEscapedLineThatNamesItsServer) {
    EXPECT_EQ(FormatMessageLine(GetParam().message, EscapedCharset::Utf8), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageLines,
    ::testing::Values(
        MessageCase{"our_words_as_they_are",
                    SearchMessage{0, "u:p@h", "Login OK! Searching on u:p@h...", false},
                    "Login OK! Searching on u:p@h..."},
        MessageCase{"refusal_named_by_its_server",
                    SearchMessage{2, "u:p@h", "530 Login incorrect.", true},
                    "u:p@h: 530 Login incorrect."},
        MessageCase{
            "refusal_of_many_lines_in_one",
            SearchMessage{0, "h", "530-Login incorrect.\r\n530-Second line.\r\n530 Bye.", true},
            "h: 530-Login incorrect.\\r\\n530-Second line.\\r\\n530 Bye."},
        MessageCase{"refusal_forging_a_progress_line",
                    SearchMessage{0, "h", "530 No\rLogin OK! Searching on other...", true},
                    "h: 530 No\\rLogin OK! Searching on other..."},
        MessageCase{"server_text_escaped_too",
                    SearchMessage{0, "u\x1b[2J:p@h", "530 \x1b]0;x\x07", true},
                    "u\\x1b[2J:p@h: 530 \\x1b]0;x\\x07"},
        MessageCase{"our_line_with_a_server_path",
                    SearchMessage{0, "h", "Listing /a\nb is incomplete: 226 \xE2\x80\xAE", false},
                    "Listing /a\\nb is incomplete: 226 \\u202e"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// A sink writing to temporary files, read back whole.
class SinkOutput {
public:
    // Each sink stream is its own temporary file, so rows and messages can be checked apart.
    SinkOutput() : m_rows(std::tmpfile()), m_messages(std::tmpfile()) {}
    ~SinkOutput() {
        std::fclose(m_rows);
        std::fclose(m_messages);
    }
    SinkOutput(const SinkOutput&) = delete;
    SinkOutput& operator=(const SinkOutput&) = delete;
    std::FILE* rows() const { return m_rows; }
    std::FILE* messages() const { return m_messages; }
    std::string rowsText() const { return read(m_rows); }
    std::string messagesText() const { return read(m_messages); }

private:
    // Flushes what the sink wrote through the same FILE*, then rewinds, so the whole output so far
    // is read from the start.
    static std::string read(std::FILE* file) {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        return text;
    }
    std::FILE* m_rows;
    std::FILE* m_messages;
};

// Polls with a zero timeout: true only if the descriptor has data waiting right now. It is used to
// see whether the sink has signalled that its sort store is full.
bool Readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

// The bounds used in the tests below are 3 rows and 1000 bytes of locations, which the message
// shows as 0 MiB.
const std::string kLimitLine = "Too many rows to sort (at most 3 rows and 0 MiB of locations): "
                               "the search stops, and the rows found from here on are left out!\n";

// The sink sorts by location, holding at most 3 rows and 1000 bytes of locations. The fourth row
// breaks the bound. From then on rows are left out, and the sink's descriptor turns readable to
// ask the run to stop. The limit line is written once, though two rows were over. The kept rows
// are written sorted only at the summary, and the count covers only those kept.
TEST(SortedRows, StopAtTheRowBoundSayingSoOnce) {
    SinkOutput out;
    FindSink sink(out.rows(), out.messages(), SortColumn::Files, {}, EscapedCharset::Utf8, 3, 1000);
    for (const char* location : {"h/e", "h/d", "h/c"})
        sink.addResultRow(1, 0, location, 1);
    EXPECT_FALSE(sink.rowsLeftOut());
    EXPECT_FALSE(Readable(sink.sortFullFd()));
    sink.addResultRow(1, 0, "h/b", 1);
    sink.addResultRow(1, 0, "h/a", 1);
    EXPECT_TRUE(sink.rowsLeftOut());
    EXPECT_TRUE(Readable(sink.sortFullFd())) << "the run is asked to stop";
    EXPECT_EQ(out.rowsText(), "") << "nothing before the run is over";
    // The run must be finished before the summary; a stopped server adds no message line of its
    // own here.
    sink.finishRun(1, {ServerOutcome::Stopped});
    sink.writeSummary();
    EXPECT_EQ(out.rowsText(), "h/c\t1 bytes\tother\nh/d\t1 bytes\tother\nh/e\t1 bytes\tother\n");
    EXPECT_EQ(out.messagesText(), kLimitLine + "Search finished, 3 files found!\n");
}

// The byte bound is inclusive: "h/12345" (7) plus "h/4" (3) is exactly 10 and both are kept. "h/"
// would make 12, so it is left out even though only two rows are held.
TEST(SortedRows, StopAtTheLocationByteBound) {
    SinkOutput out;
    FindSink sink(out.rows(), out.messages(), SortColumn::Files, {}, EscapedCharset::Utf8, 3, 10);
    sink.addResultRow(1, 0, "h/12345", 1); // 7 bytes
    sink.addResultRow(1, 0, "h/4", 1);     // 10 in all: still kept
    EXPECT_FALSE(sink.rowsLeftOut());
    sink.addResultRow(1, 0, "h/", 1);
    EXPECT_TRUE(sink.rowsLeftOut());
    sink.writeSummary();
    EXPECT_EQ(out.rowsText(), "h/12345\t1 bytes\tother\nh/4\t1 bytes\tother\n");
}

// With no sort column, rows are written as they come. Ten rows of 24 bytes, 240 in all, go past
// both bounds yet none is left out and the descriptor is never signalled.
TEST(SortedRows, UnsortedRowsHaveNoBound) {
    SinkOutput out;
    FindSink sink(out.rows(), out.messages(), std::nullopt, {}, EscapedCharset::Utf8, 3, 10);
    for (int i = 0; i < 10; ++i)
        sink.addResultRow(1, 0, "h/many-bytes-of-location", 1);
    EXPECT_FALSE(sink.rowsLeftOut());
    EXPECT_FALSE(Readable(sink.sortFullFd()));
    sink.writeSummary();
    const std::string rows = out.rowsText();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 10);
}

struct SizeSortCase {
    const char* name;
    bool bytes;
    std::string rows;
};

void PrintTo(const SizeSortCase& row, std::ostream* os) {
    *os << row.name;
}

class SortBySize : public ::testing::TestWithParam<SizeSortCase> {};

// Sorting by size compares what the row shows. With size texts, 2000, 1100 and 1500 all show "1
// Kbytes" and tie; with bytes, the exact numbers decide the order.
TEST_P(SortBySize, ComparesWhatIsShown) {
    SinkOutput out;
    RowStyle style;
    style.bytes = GetParam().bytes;
    // The bounds are left to the constructor's defaults, which hold these five rows.
    FindSink sink(out.rows(), out.messages(), SortColumn::Size, style);
    sink.addResultRow(1, 0, "h/b", 2000);
    sink.addResultRow(1, 0, "h/c", 1100);
    sink.addResultRow(1, 0, "h/big", kFiveGiB);
    sink.addResultRow(1, 0, "h/a", 1500);
    sink.addResultRow(1, 0, "h/small", 1023);
    sink.writeSummary();
    EXPECT_EQ(out.rowsText(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SortBySize,
    ::testing::Values(
        // All three show "1 Kbytes" and compare equal: they keep the order they were found in.
        SizeSortCase{"size_texts_by_the_rounded_size", false,
                     "h/small\t1023 bytes\tother\nh/b\t1 Kbytes\tother\nh/c\t1 Kbytes\tother\n"
                     "h/a\t1 Kbytes\tother\nh/big\t5120 Mbytes\tother\n"},
        SizeSortCase{"bytes_by_the_bytes", true,
                     "h/small\t1023\tother\nh/c\t1100\tother\nh/a\t1500\tother\n"
                     "h/b\t2000\tother\nh/big\t5368709120\tother\n"}),
    [](const ::testing::TestParamInfo<SizeSortCase>& info) { return info.param.name; });

// Each message is written at once as its own line. The server's refusal gets "h: " in front, and
// its \r\n is escaped so the line stays whole.
TEST(FindSinkMessages, NameTheServerOfARefusal) {
    SinkOutput out;
    FindSink sink(out.rows(), out.messages(), std::nullopt);
    sink.appendMessage(1, SearchMessage{0, "h", "Connecting to the h...", false});
    sink.appendMessage(1, SearchMessage{0, "h", "530-No.\r\n530 No.", true});
    EXPECT_EQ(out.messagesText(), "Connecting to the h...\nh: 530-No.\\r\\n530 No.\n");
}

} // namespace
} // namespace zozevor::cli
