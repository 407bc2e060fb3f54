#include "results/ResultExport.h"

#include "results/FolderAddress.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zozevor {
namespace {

// Location and address are std::string rather than const char* so the nul_byte row can hold a NUL
// byte inside the text.
struct AddressCase {
    const char* name;
    std::string location;
    std::string address;
};

// Test output names the row, not its bytes.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(ResultAddressTest, IsOneLineOfAsciiWithoutPassword) {
    EXPECT_EQ(ResultAddress(GetParam().location), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResultAddressTest,
    testing::Values(
        AddressCase{"anonymous", "h/pub/x.zip", "ftp://h/pub/x.zip"},
        AddressCase{"password_left_out", "u:secret@h/pub/x.zip", "ftp://u@h/pub/x.zip"},
        AddressCase{"empty_password_left_out", "u:@h/x", "ftp://u@h/x"},
        AddressCase{"password_with_colon", "u:a:b@h/x", "ftp://u@h/x"},
        AddressCase{"mail_address_as_user", "me@mail.example:pw@h/x",
                    "ftp://me%40mail.example@h/x"},
        AddressCase{"colon_and_at_in_file_name_are_no_credentials", "h/pub/a:b@c.txt",
                    "ftp://h/pub/a:b@c.txt"},
        AddressCase{"port", "127.0.0.1:2121/pub/x", "ftp://127.0.0.1:2121/pub/x"},
        AddressCase{"ipv6_with_port", "u:p@[::1]:2121/pub/x", "ftp://u@[::1]:2121/pub/x"},
        AddressCase{"bare_ipv6", "::1/x", "ftp://[::1]/x"},
        AddressCase{"user_on_host_without_password", "u:h/x", "ftp://u@h/x"},
        AddressCase{"no_server_text", "/x y", "ftp:///x%20y"},
        AddressCase{"space", "h/my files/a b.txt", "ftp://h/my%20files/a%20b.txt"},
        AddressCase{"hash_question_percent", "h/a#1?x=%41", "ftp://h/a%231%3Fx=%2541"},
        AddressCase{"line_break_and_tab", "h/a\nb\r\tc", "ftp://h/a%0Ab%0D%09c"},
        AddressCase{"utf8_bytes", "h/caf\xC3\xA9", "ftp://h/caf%C3%A9"},
        AddressCase{"bytes_that_are_no_utf8", "h/caf\xE9\xFF", "ftp://h/caf%E9%FF"},
        AddressCase{"nul_byte", std::string("h/a\0b", 5), "ftp://h/a%00b"},
        AddressCase{"quotes_and_brackets", "h/\"a\"<b>[c]{d}|e\\f^g`",
                    "ftp://h/%22a%22%3Cb%3E%5Bc%5D%7Bd%7D%7Ce%5Cf%5Eg%60"},
        AddressCase{"sub_delimiters_stay", "h/a!$&'()*+,;=b-._~", "ftp://h/a!$&'()*+,;=b-._~"}),
    [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

// Only the text's ending decides. "/tmp/csv" lacks the dot, "/tmp/out.csv/list" ends in "list",
// and the empty name falls to Addresses.
TEST(ExportFormat, CsvByTheFileNamesEnding) {
    EXPECT_EQ(ExportFormatOf("/tmp/out.csv"), ExportFormat::Csv);
    EXPECT_EQ(ExportFormatOf("/tmp/OUT.CSV"), ExportFormat::Csv);
    EXPECT_EQ(ExportFormatOf("/tmp/out.txt"), ExportFormat::Addresses);
    EXPECT_EQ(ExportFormatOf("/tmp/csv"), ExportFormat::Addresses);
    EXPECT_EQ(ExportFormatOf("/tmp/out.csv/list"), ExportFormat::Addresses);
    EXPECT_EQ(ExportFormatOf(""), ExportFormat::Addresses);
}

// Size is 64 bits wide so rows past 4 GiB can be written.
struct CsvCase {
    const char* name;
    std::string location;
    std::uint64_t size;
    std::string line; // without its CR LF
};

void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvExportTest : public testing::TestWithParam<CsvCase> {};

// Each row is exported alone, so the whole output must be the heading line followed by this single
// line, each ending in CR LF.
TEST_P(CsvExportTest, WritesOneQuotedLinePerRow) {
    const std::string text =
        FormatExport(ExportFormat::Csv, {ExportedRow{GetParam().location, GetParam().size}});
    EXPECT_EQ(text, "Location,Size in bytes,Size text,Type\r\n" + GetParam().line + "\r\n");
}

// 5 × 2^30 = 5368709120, which is past 32 bits. The five_gigabytes row checks that this exact
// number is written in the bytes column.
constexpr std::uint64_t kFiveGiB = 5ull << 30;

// A field is quoted only for a comma, a double quote or a line break, and quotes inside it are
// doubled. A tab and bytes that are not UTF-8 are written raw and unquoted. The size text rounds
// down, so 1535 gives "1 Kbytes". The size 0xFFFFFFFF makes the type "folder" even though the name
// ends in .zip.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvExportTest,
    testing::Values(CsvCase{"plain", "h/pub/x.zip", 1535, "h/pub/x.zip,1535,1 Kbytes,archive"},
                    CsvCase{"credentials_kept_as_the_location_has_them", "u:p@h/a.txt", 0,
                            "u:p@h/a.txt,0,0 bytes,document"},
                    CsvCase{"comma_quoted", "h/a,b.mp3", 1, "\"h/a,b.mp3\",1,1 bytes,media"},
                    CsvCase{"quote_doubled", "h/say \"hi\".txt", 2,
                            "\"h/say \"\"hi\"\".txt\",2,2 bytes,document"},
                    CsvCase{"line_breaks_quoted", "h/a\r\nb", 3, "\"h/a\r\nb\",3,3 bytes,other"},
                    CsvCase{"tab_as_it_is", "h/a\tb", 4, "h/a\tb,4,4 bytes,other"},
                    CsvCase{"bytes_that_are_no_utf8_as_they_are", "h/caf\xE9.txt", 5,
                            "h/caf\xE9.txt,5,5 bytes,document"},
                    CsvCase{"five_gigabytes", "h/big.iso", kFiveGiB,
                            "h/big.iso,5368709120,5120 Mbytes,other"},
                    CsvCase{"folder", "h/pub/dir.zip", 0xFFFFFFFFu,
                            "h/pub/dir.zip,4294967295,4095 Mbytes,folder"}),
    [](const testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

// Three rows in unsorted order come out in that same order. The address form drops "u:p@h/a"'s
// password and escapes the space, while CSV writes each location as given.
TEST(ExportTest, RowsKeepTheirOrder) {
    const std::vector<ExportedRow> rows = {{"h/b", 2}, {"u:p@h/a", 1}, {"h/c d", 3}};
    EXPECT_EQ(FormatExport(ExportFormat::Addresses, rows),
              "ftp://h/b\nftp://u@h/a\nftp://h/c%20d\n");
    EXPECT_EQ(FormatExport(ExportFormat::Csv, rows), "Location,Size in bytes,Size text,Type\r\n"
                                                     "h/b,2,2 bytes,other\r\n"
                                                     "u:p@h/a,1,1 bytes,other\r\n"
                                                     "h/c d,3,3 bytes,other\r\n");
}

// With no rows, the address form is empty but CSV still writes its heading.
TEST(ExportTest, NoRowsGiveOnlyTheHeading) {
    EXPECT_EQ(FormatExport(ExportFormat::Addresses, {}), "");
    EXPECT_EQ(FormatExport(ExportFormat::Csv, {}), "Location,Size in bytes,Size text,Type\r\n");
}

} // namespace
} // namespace zozevor
