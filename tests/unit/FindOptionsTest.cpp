// zozevor-find's command line read into options: the output options and the timeouts, taken
// and refused.

#include "cli/FindOptions.h"

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace zozevor::cli {
namespace {

using std::chrono::milliseconds;

// A command line of only the entry "h" gives the defaults: TSV rows, sizes as text rather than
// bytes, rows ended by a line feed, a 15 s connect timeout, and 30 s for both the reply and the
// data idle timeouts.
TEST(FindOptionsDefaults, AreTodaysOutputAndTimeouts) {
    const Result<FindOptions> parsed = ParseFindOptions({"h"});
    ASSERT_TRUE(parsed.ok());
    const FindOptions& options = parsed.value();
    EXPECT_EQ(options.format, RowFormat::Tsv);
    EXPECT_FALSE(options.bytes);
    EXPECT_FALSE(options.nulEnds);
    EXPECT_EQ(options.search.timeouts.connect, milliseconds(15000));
    EXPECT_EQ(options.search.timeouts.reply, milliseconds(30000));
    EXPECT_EQ(options.search.timeouts.dataIdle, milliseconds(30000));
}

// One command line that must be accepted, and the options it must produce; the reply field is
// checked against both the reply and the data idle timeouts, because --timeout sets the two
// together.
struct TakenCase {
    const char* name;
    std::vector<std::string> arguments;
    RowFormat format;
    bool bytes;
    bool nulEnds;
    milliseconds connect;
    milliseconds reply; // and data idle
};

// Lets gtest name a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const TakenCase& row, std::ostream* os) {
    *os << row.name;
}

class FindOptionsTaken : public ::testing::TestWithParam<TakenCase> {};

// Every accepted case must leave exactly "h" as the only entry. So options and their values are
// taken out wherever they stand, before or after the entry, and a lone "--" is not kept as an
// entry.
TEST_P(FindOptionsTaken, GiveTheirValues) {
    const TakenCase& row = GetParam();
    const Result<FindOptions> parsed = ParseFindOptions(row.arguments);
    // ASSERT rather than EXPECT, so value() is never read from a failed result; the parser's own
    // complaint is printed with the failure.
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    const FindOptions& options = parsed.value();
    EXPECT_EQ(options.format, row.format);
    EXPECT_EQ(options.bytes, row.bytes);
    EXPECT_EQ(options.nulEnds, row.nulEnds);
    EXPECT_EQ(options.search.timeouts.connect, row.connect);
    EXPECT_EQ(options.search.timeouts.reply, row.reply);
    EXPECT_EQ(options.search.timeouts.dataIdle, row.reply);
    EXPECT_EQ(options.entries, std::vector<std::string>{"h"});
}

// The default timeouts asserted in FindOptionsDefaults, used by each case that leaves a timeout
// untouched.
const milliseconds kConnect(15000);
const milliseconds kReply(30000);

// Both "--option value" and "--option=value" are accepted, and the last --format given wins.
// Timeouts are decimal seconds turned into whole milliseconds: "0.5" gives 500 ms, "0.001" gives 1
// ms (the smallest allowed), and "86400.000" gives 86,400,000 ms (the largest). --connect-timeout
// sets only the connect timeout.
INSTANTIATE_TEST_SUITE_P(
    Table, FindOptionsTaken,
    ::testing::Values(
        TakenCase{"format_json",
                  {"--format", "json", "h"},
                  RowFormat::Json,
                  false,
                  false,
                  kConnect,
                  kReply},
        TakenCase{"format_csv_with_equals",
                  {"--format=csv", "h"},
                  RowFormat::Csv,
                  false,
                  false,
                  kConnect,
                  kReply},
        TakenCase{
            "format_tsv", {"h", "--format", "tsv"}, RowFormat::Tsv, false, false, kConnect, kReply},
        TakenCase{"last_format_wins",
                  {"--format", "csv", "--format", "json", "h"},
                  RowFormat::Json,
                  false,
                  false,
                  kConnect,
                  kReply},
        TakenCase{"bytes", {"--bytes", "h"}, RowFormat::Tsv, true, false, kConnect, kReply},
        TakenCase{"null", {"--null", "h"}, RowFormat::Tsv, false, true, kConnect, kReply},
        TakenCase{"null_with_json",
                  {"--null", "--format", "json", "h"},
                  RowFormat::Json,
                  false,
                  true,
                  kConnect,
                  kReply},
        TakenCase{"connect_timeout",
                  {"--connect-timeout", "5", "h"},
                  RowFormat::Tsv,
                  false,
                  false,
                  milliseconds(5000),
                  kReply},
        TakenCase{"timeout_with_a_fraction",
                  {"--timeout=0.5", "h"},
                  RowFormat::Tsv,
                  false,
                  false,
                  kConnect,
                  milliseconds(500)},
        TakenCase{"timeout_of_a_millisecond",
                  {"--timeout", "0.001", "h"},
                  RowFormat::Tsv,
                  false,
                  false,
                  kConnect,
                  milliseconds(1)},
        TakenCase{"timeouts_of_a_day",
                  {"--timeout", "86400", "--connect-timeout", "86400.000", "h"},
                  RowFormat::Tsv,
                  false,
                  false,
                  milliseconds(86'400'000),
                  milliseconds(86'400'000)},
        TakenCase{"option_like_entry_after_double_dash",
                  {"--", "h"},
                  RowFormat::Tsv,
                  false,
                  false,
                  kConnect,
                  kReply}),
    [](const ::testing::TestParamInfo<TakenCase>& info) { return info.param.name; });

// One command line that must be refused, and the exact one-line text of the error it must give.
struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string complaint;
};

void PrintTo(const RefusedCase& row, std::ostream* os) {
    *os << row.name;
}

class FindOptionsRefused : public ::testing::TestWithParam<RefusedCase> {};

// Every refusal must be an Invalid error whose text matches exactly, so changing a message's
// wording means changing these tables.
TEST_P(FindOptionsRefused, AsAUsageErrorOfOneLine) {
    const Result<FindOptions> parsed = ParseFindOptions(GetParam().arguments);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().code(), Error::Code::Invalid);
    EXPECT_EQ(parsed.error().text(), GetParam().complaint);
}

// Each timeout option has its own message that names it, so a case shows which option was blamed;
// the two share the range 0.001 to 86400 seconds.
const std::string kFormats = "--format takes \"tsv\", \"csv\" or \"json\"";
const std::string kSeconds = "--timeout needs a number of seconds above 0, at most 86400";
const std::string kConnectSeconds =
    "--connect-timeout needs a number of seconds above 0, at most 86400";

// A missing value, a value in the wrong case ("JSON"), and --null together with csv are all
// refused. A flag given a value with '=' counts as an unknown option, and the error quotes the
// whole argument. A timeout must be digits, optionally followed by a point and more digits. Signs,
// exponents, units, a bare point on either side and an empty value are all refused. So are values
// that round to zero milliseconds (0.0001), values over a day by a single millisecond, and values
// as large as 99999999999.
INSTANTIATE_TEST_SUITE_P(
    Table, FindOptionsRefused,
    ::testing::Values(
        RefusedCase{"format_missing", {"h", "--format"}, kFormats},
        RefusedCase{"format_unknown", {"--format", "xml", "h"}, kFormats},
        RefusedCase{"format_in_capitals", {"--format", "JSON", "h"}, kFormats},
        RefusedCase{"null_with_csv",
                    {"--null", "--format", "csv", "h"},
                    "--null does not go with --format csv"},
        RefusedCase{"bytes_with_a_value", {"--bytes=yes", "h"}, "unknown option --bytes=yes"},
        RefusedCase{"null_with_a_value", {"--null=1", "h"}, "unknown option --null=1"},
        RefusedCase{"timeout_missing", {"h", "--timeout"}, kSeconds},
        RefusedCase{"timeout_zero", {"--timeout", "0", "h"}, kSeconds},
        RefusedCase{"timeout_zero_with_decimals", {"--timeout", "0.000", "h"}, kSeconds},
        RefusedCase{"timeout_below_a_millisecond", {"--timeout", "0.0001", "h"}, kSeconds},
        RefusedCase{"timeout_negative", {"--timeout", "-1", "h"}, kSeconds},
        RefusedCase{"timeout_with_a_sign", {"--timeout", "+1", "h"}, kSeconds},
        RefusedCase{"timeout_over_a_day", {"--timeout", "86400.001", "h"}, kSeconds},
        RefusedCase{"timeout_of_years", {"--timeout", "99999999999", "h"}, kSeconds},
        RefusedCase{"timeout_in_exponent_form", {"--timeout", "1e3", "h"}, kSeconds},
        RefusedCase{"timeout_without_whole_seconds", {"--timeout", ".5", "h"}, kSeconds},
        RefusedCase{"timeout_without_decimals_after_the_point", {"--timeout", "5.", "h"}, kSeconds},
        RefusedCase{"timeout_with_a_unit", {"--timeout", "5s", "h"}, kSeconds},
        RefusedCase{"timeout_empty", {"--timeout=", "h"}, kSeconds},
        RefusedCase{
            "connect_timeout_not_a_number", {"--connect-timeout", "abc", "h"}, kConnectSeconds}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

} // namespace
} // namespace zozevor::cli
