/*
 * Checks the two FTP listing parsers line by line against tables of expected results. Each row
 * names a parser, a raw line and an Expected record. One parameterized test runs the row through
 * Parse and compares the kind first, then, only for entries, the name, size, directory and link
 * flags and unique id. The tables cover MLSD facts, Unix-style, DOS-style and EPLF listings, and
 * lines shaped like those real servers send. A separate test feeds every prefix of every row to
 * both parsers and checks the invariants any returned entry must keep.
 */
#include "search/ListingParser.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zozevor {
namespace {

using Kind = ListingLine::Kind;

// Holds the entry fields the test compares. The defaults describe a skipped line, so kSkipped and
// the helper functions only have to set what differs from it.
struct Expected {
    Kind kind = Kind::Unparsable;
    std::string name;
    std::uint64_t size = 0;
    bool isDirectory = false;
    bool isLink = false;
    std::string uniqueId;
};

// Builds an expected plain entry. The unique id defaults to empty, which is what rows expect when
// the line carries no id.
Expected File(std::string name, std::uint64_t size, std::string uniqueId = {}) {
    return {Kind::Entry, std::move(name), size, false, false, std::move(uniqueId)};
}
// Same as File but with isDirectory set.
Expected Dir(std::string name, std::uint64_t size, std::string uniqueId = {}) {
    return {Kind::Entry, std::move(name), size, true, false, std::move(uniqueId)};
}
// Links expect isLink and never isDirectory, even when an MLSD link target is a directory path, as
// in link_with_target.
Expected Link(std::string name, std::uint64_t size, std::string uniqueId = {}) {
    return {Kind::Entry, std::move(name), size, false, true, std::move(uniqueId)};
}
// Expected for '.', '..' and the MLSD cdir and pdir types. Its other fields are never compared,
// because the test returns right after the kind check for anything but an entry.
const Expected kSelfOrParent{Kind::SelfOrParent, {}, 0, false, false, {}};
// Expected for text that is not a listing line or is cut short. As with kSelfOrParent, only the
// kind is checked.
const Expected kSkipped{Kind::Unparsable, {}, 0, false, false, {}};

// Chooses which parser a row goes through. The Unix, DOS and EPLF tables all use List, so
// ParseListLine must tell those formats apart by itself.
enum class Parser { List, Mlsd };

// name becomes the test's suffix through CaseName, so it must be unique within its table and
// contain only characters googletest allows in test names.
struct ListingCase {
    const char* name;
    Parser parser;
    std::string line;
    Expected expected;
};

// The single place where a row's Parser value picks ParseMlsdLine or ParseListLine, shared by the
// table test and the cut-line test.
ListingLine Parse(Parser parser, std::string_view line) {
    return parser == Parser::Mlsd ? ParseMlsdLine(line) : ParseListLine(line);
}

class ListingParserTest : public testing::TestWithParam<ListingCase> {};

// ASSERT_EQ on the kind stops the row on a mismatch, so field differences are reported only for
// lines the parser accepted as entries.
TEST_P(ListingParserTest, ParsesLine) {
    const ListingCase& c = GetParam();
    const ListingLine got = Parse(c.parser, c.line);
    // Puts the raw line into every failure message, since the row name alone does not show which
    // bytes were parsed.
    SCOPED_TRACE("line '" + c.line + "'");
    ASSERT_EQ(got.kind, c.expected.kind);
    if (got.kind != Kind::Entry)
        return;
    EXPECT_EQ(got.entry.name, c.expected.name);
    EXPECT_EQ(got.entry.size, c.expected.size);
    EXPECT_EQ(got.entry.isDirectory, c.expected.isDirectory);
    EXPECT_EQ(got.entry.isLink, c.expected.isLink);
    EXPECT_EQ(got.entry.uniqueId, c.expected.uniqueId);
}

// Passed to each INSTANTIATE so failures show the row name, for example
// Mlsd/ListingParserTest.ParsesLine/directory.
std::string CaseName(const testing::TestParamInfo<ListingCase>& info) {
    return info.param.name;
}

// MLSD rows: the facts run up to the separating space and the name is everything after that single
// space, so '   two  ' yields '  two  ' and 'a; type=dir;b=c d' is all name. Fact names and type
// values match regardless of case. sizd serves as a directory size. A size with letters gives 0,
// and one above 64 bits clamps to 18446744073709551615. Only a final carriage return is dropped. A
// line with no space or with an empty name is skipped, while ' bare' with no facts is still a
// file.
const std::vector<ListingCase> kMlsdLines = {
    {"directory", Parser::Mlsd, "type=dir;modify=20200101120000; pub", Dir("pub", 0)},
    {"facts_case_insensitive", Parser::Mlsd, "Type=DIR;Sizd=512;UNIQUE=Ab1; Pub",
     Dir("Pub", 512, "Ab1")},
    {"file_with_size_and_unique", Parser::Mlsd, "type=file;size=1234;unique=803g1a2b3; a.txt",
     File("a.txt", 1234, "803g1a2b3")},
    {"directory_size_from_sizd", Parser::Mlsd, "type=dir;sizd=4096; pub", Dir("pub", 4096)},
    {"size_above_4_gib", Parser::Mlsd, "type=file;size=5368709120; big.iso",
     File("big.iso", 5368709120ULL)},
    {"size_not_a_number", Parser::Mlsd, "type=file;size=12x; a", File("a", 0)},
    {"size_beyond_64_bits", Parser::Mlsd, "type=file;size=18446744073709551616; a",
     File("a", 18446744073709551615ULL)},
    // A link target with a space inside the type fact must not end the facts.
    {"link_target_with_a_space", Parser::Mlsd,
     "type=OS.unix=slink:/srv/a b;size=3;modify=20200101000000; link to dir",
     Link("link to dir", 3)},
    {"line_without_any_fact", Parser::Mlsd, "hello world", kSkipped},
    {"current_directory", Parser::Mlsd, "type=cdir;sizd=4096; /home/ftp", kSelfOrParent},
    {"parent_directory", Parser::Mlsd, "type=pdir;perm=el; ..", kSelfOrParent},
    {"dot_listed_as_directory", Parser::Mlsd, "type=dir;size=0; .", kSelfOrParent},
    {"dot_dot_listed_as_directory", Parser::Mlsd, "type=dir; ..", kSelfOrParent},
    {"dots_in_longer_name", Parser::Mlsd, "type=dir; ...", Dir("...", 0)},
    {"link_with_target", Parser::Mlsd, "type=OS.unix=slink:/srv/pub;size=8; pub-link",
     Link("pub-link", 8)},
    {"link_without_target", Parser::Mlsd, "type=os.UNIX=symlink;unique=7; lnk",
     Link("lnk", 0, "7")},
    {"device_is_a_file", Parser::Mlsd, "type=OS.unix=chr-1/3; null", File("null", 0)},
    {"unknown_type_is_a_file", Parser::Mlsd, "type=OS.vms=other;size=3; x", File("x", 3)},
    {"no_type_is_a_file", Parser::Mlsd, "size=3;modify=20200101000000; x", File("x", 3)},
    {"no_facts_at_all", Parser::Mlsd, " bare", File("bare", 0)},
    {"name_with_spaces_and_separators", Parser::Mlsd, "type=file;size=1; a; type=dir;b=c d",
     File("a; type=dir;b=c d", 1)},
    {"name_with_leading_and_trailing_spaces", Parser::Mlsd, "type=file;size=1;   two  ",
     File("  two  ", 1)},
    {"carriage_return_left_at_end", Parser::Mlsd, "type=file;size=2; a\r", File("a", 2)},
    {"carriage_return_inside_kept", Parser::Mlsd, "type=file;size=2; a\rb", File("a\rb", 2)},
    {"high_bytes_kept", Parser::Mlsd, "type=file;size=2; caf\xc3\xa9", File("caf\xc3\xa9", 2)},
    {"fact_without_value", Parser::Mlsd, "type=file;perm;size=9; x", File("x", 9)},
    {"empty_fact_between_separators", Parser::Mlsd, "type=dir;;size=9; x", Dir("x", 9)},
    {"no_space", Parser::Mlsd, "type=file;size=1;name", kSkipped},
    {"empty_name", Parser::Mlsd, "type=file;size=1; ", kSkipped},
    {"empty_line", Parser::Mlsd, "", kSkipped},
};
// All MLSD rows share this one parameterized test; the Mlsd prefix keeps their names apart from
// the Unix rows with the same suffix.
INSTANTIATE_TEST_SUITE_P(Mlsd, ListingParserTest, testing::ValuesIn(kMlsdLines), CaseName);

// Unix rows: the ten-character mode, optionally followed by '+', '@' or '.', sets the kind. 'd'
// gives a directory, 'l' a link, and 'c', 'b', 'p' and 's' a plain file. Owner, group and link
// count may each be missing. A device shows 'major, minor' where the size would be and expects
// size 0. The name starts after the single space that follows the time or year. Only link lines
// split at the first ' -> ', so 'my docs -> /x -> y' gives 'my docs', while a plain file keeps 'a
// -> b'.
const std::vector<ListingCase> kUnixLines = {
    {"directory", Parser::List, "drwxr-xr-x  2 owner group  4096 Dec 12 16:00 pub",
     Dir("pub", 4096)},
    {"file_without_group", Parser::List, "-rw-r--r-- 1 owner 1234 Jan  1 2020 name",
     File("name", 1234)},
    {"file_without_owner_and_group", Parser::List, "-rw-r--r-- 1 1234 Jan 1 2020 name",
     File("name", 1234)},
    {"file_without_links", Parser::List, "-rw-r--r-- 1234 Jan 1 2020 name", File("name", 1234)},
    {"numeric_owner_and_group", Parser::List, "-rw-r--r-- 1 1000 1000 77 Jan 1 2020 n",
     File("n", 77)},
    {"acl_marker", Parser::List, "drwxr-xr-x+ 3 u g 4096 Mar 3 09:15 shared", Dir("shared", 4096)},
    {"extended_attributes_marker", Parser::List, "-rw-r--r--@ 1 u staff 10 Apr 30 2019 m",
     File("m", 10)},
    {"security_context_marker", Parser::List, "-rw-r--r--. 1 u g 10 May 5 2019 s", File("s", 10)},
    {"sticky_and_setuid_bits", Parser::List, "drwxrwxrwt 9 root root 300 Jun 6 6:06 tmp",
     Dir("tmp", 300)},
    {"character_device", Parser::List, "crw-rw-rw- 1 root root 1, 3 Jan 1 2020 null",
     File("null", 0)},
    {"block_device_without_space", Parser::List, "brw-rw---- 1 root disk 8,0 Jan 1 2020 sda",
     File("sda", 0)},
    {"device_with_wide_columns", Parser::List,
     "crw-r--r--   1 root  root  136,   0 Feb 28 12:00 pts0", File("pts0", 0)},
    {"named_pipe", Parser::List, "prw-r--r-- 1 u g 0 Jul 7 2021 fifo", File("fifo", 0)},
    {"socket", Parser::List, "srwxrwxrwx 1 u g 0 Aug 8 2021 sock", File("sock", 0)},
    {"link", Parser::List, "lrwxrwxrwx 1 u g 7 Jan 1 2020 name -> target", Link("name", 7)},
    {"link_with_spaces", Parser::List, "lrwxrwxrwx 1 u g 9 Jan 1 2020 my docs -> /x -> y",
     Link("my docs", 9)},
    {"link_without_target", Parser::List, "lrwxrwxrwx 1 u g 7 Jan 1 2020 lonely",
     Link("lonely", 7)},
    {"arrow_in_file_name_kept", Parser::List, "-rw-r--r-- 1 u g 7 Jan 1 2020 a -> b",
     File("a -> b", 7)},
    {"size_above_4_gib", Parser::List, "-rw-r--r-- 1 u g 5368709120 Jan 1 2020 big.iso",
     File("big.iso", 5368709120ULL)},
    {"largest_size", Parser::List, "-rw-r--r-- 1 u g 18446744073709551615 Jan 1 2020 max",
     File("max", 18446744073709551615ULL)},
    {"size_beyond_64_bits", Parser::List, "-rw-r--r-- 1 u g 18446744073709551616 Jan 1 2020 x",
     File("x", 18446744073709551615ULL)},
    {"day_before_month", Parser::List, "drwxr-xr-x 2 u g 4096 12 Dec 16:00 pub", Dir("pub", 4096)},
    {"day_with_dot_before_month", Parser::List, "-rw-r--r-- 1 u g 5 3. Mar 2020 x", File("x", 5)},
    {"month_in_capitals", Parser::List, "-rw-r--r-- 1 u g 5 SEP 30 2020 x", File("x", 5)},
    {"single_digit_hour", Parser::List, "-rw-r--r-- 1 u g 5 Oct 10 9:05 x", File("x", 5)},
    {"double_spaces_in_name", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 2020 a  b", File("a  b", 5)},
    {"leading_spaces_in_name", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 16:00   lead",
     File("  lead", 5)},
    {"trailing_spaces_in_name", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 2020 trail  ",
     File("trail  ", 5)},
    {"date_inside_name", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 2020 6 Feb 2 2021 x",
     File("6 Feb 2 2021 x", 5)},
    {"owner_looks_like_size", Parser::List, "-rw-r--r-- 1 2021 Jan 5 Feb 2 2021 x", File("x", 5)},
    {"carriage_return_left_at_end", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 2020 a\r",
     File("a", 5)},
    {"carriage_return_inside_kept", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 2020 a\rb",
     File("a\rb", 5)},
    {"high_bytes_kept", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 2020 \xe4\xf6\xfc",
     File("\xe4\xf6\xfc", 5)},
    {"dot", Parser::List, "drwxr-xr-x 4 u g 4096 Dec 12 16:00 .", kSelfOrParent},
    {"dot_dot", Parser::List, "drwxr-xr-x 4 u g 4096 Dec 12 16:00 ..", kSelfOrParent},
    {"dot_file", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 2020 .profile", File(".profile", 5)},
    {"total_line", Parser::List, "total 123", kSkipped},
    {"no_name", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 2020", kSkipped},
    {"only_the_separating_space", Parser::List, "-rw-r--r-- 1 u g 5 Jan 1 2020 ", kSkipped},
    {"no_date", Parser::List, "-rw-r--r-- 1 u g 5 name", kSkipped},
    {"month_not_english", Parser::List, "-rw-r--r-- 1 u g 5 Okt 1 2020 x", kSkipped},
    {"day_out_of_range", Parser::List, "-rw-r--r-- 1 u g 5 Jan 32 2020 x", kSkipped},
    {"bad_mode_character", Parser::List, "-rw-r--r-Z 1 u g 5 Jan 1 2020 x", kSkipped},
    {"mode_too_short", Parser::List, "-rw-r--r- 1 u g 5 Jan 1 2020 x", kSkipped},
    {"mode_with_unknown_marker", Parser::List, "-rw-r--r--# 1 u g 5 Jan 1 2020 x", kSkipped},
    {"mode_alone", Parser::List, "-rw-r--r--", kSkipped},
    {"free_text", Parser::List, "Permission denied", kSkipped},
    {"empty_line", Parser::List, "", kSkipped},
};
// Two rows fix how the date is found. In owner_looks_like_size, '2021 Jan 5' is followed by 'Feb',
// which is neither a time nor a year, so the size is 5 and the date is 'Feb 2 2021'. In
// date_inside_name, the first complete date wins and '6 Feb 2 2021 x' stays in the name. A month
// outside the English names, or day 32, makes the line Unparsable.
INSTANTIATE_TEST_SUITE_P(Unix, ListingParserTest, testing::ValuesIn(kUnixLines), CaseName);

// DOS rows: a date of month, day and year separated by '-' or '/', then a time with AM/PM
// attached, set apart or absent. After that, <DIR> marks a directory with size 0; otherwise the
// number is the size. Padding before the name is dropped but later spaces are kept, so '5     x  y
// ' yields 'x  y '. A three-digit year, a time without a colon, a size with letters or a date with
// no separators makes the line Unparsable.
const std::vector<ListingCase> kDosLines = {
    {"directory", Parser::List, "12-01-20  10:30AM       <DIR>          pub", Dir("pub", 0)},
    {"file_with_spaces", Parser::List, "01-16-2002  12:00AM            1234567 file name.txt",
     File("file name.txt", 1234567)},
    {"twenty_four_hour_time", Parser::List, "01-16-2002  23:59                 42 log.txt",
     File("log.txt", 42)},
    {"separate_am_pm", Parser::List, "01-16-02  11:00 PM       <DIR>   late", Dir("late", 0)},
    {"slashes_in_date", Parser::List, "1/6/2002  9:00AM  7 x", File("x", 7)},
    {"size_above_4_gib", Parser::List, "05-05-21  08:00PM         5368709120 big.iso",
     File("big.iso", 5368709120ULL)},
    {"padding_before_name_dropped", Parser::List, "12-01-20  10:30AM  5     x  y ",
     File("x  y ", 5)},
    {"carriage_return_left_at_end", Parser::List, "12-01-20  10:30AM  5 x\r", File("x", 5)},
    {"dot", Parser::List, "12-01-20  10:30AM       <DIR>          .", kSelfOrParent},
    {"dot_dot", Parser::List, "12-01-20  10:30AM       <DIR>          ..", kSelfOrParent},
    {"no_name", Parser::List, "12-01-20  10:30AM       <DIR>", kSkipped},
    {"no_name_after_padding", Parser::List, "12-01-20  10:30AM       <DIR>     ", kSkipped},
    {"bad_size", Parser::List, "12-01-20  10:30AM  12a x", kSkipped},
    {"bad_time", Parser::List, "12-01-20  1030AM  12 x", kSkipped},
    {"three_digit_year", Parser::List, "12-01-200  10:30AM  12 x", kSkipped},
    {"date_without_parts", Parser::List, "12  10:30AM  12 x", kSkipped},
    {"numbers_only", Parser::List, "123 456", kSkipped},
};
INSTANTIATE_TEST_SUITE_P(Dos, ListingParserTest, testing::ValuesIn(kDosLines), CaseName);

// EPLF rows: a '+' and comma-separated facts, then a tab and the name. 'i' gives the unique id,
// 's' the size and '/' a directory. Unknown facts such as 'up644' and 'xyz' are skipped.
// Everything after the tab is the name, spaces included, so ' a b ' is kept whole. With no tab, or
// nothing after it, the line is skipped.
const std::vector<ListingCase> kEplfLines = {
    {"directory", Parser::List, "+i8388621.29609,m824255902,/,\tpub",
     Dir("pub", 0, "8388621.29609")},
    {"file", Parser::List, "+i8388621.44468,m839956783,r,s10376,\tRFCEPLF",
     File("RFCEPLF", 10376, "8388621.44468")},
    {"size_above_4_gib", Parser::List, "+r,s5368709120,\tbig.iso", File("big.iso", 5368709120ULL)},
    {"name_with_spaces", Parser::List, "+r,s5,\t a b ", File(" a b ", 5)},
    {"unknown_facts_ignored", Parser::List, "+up644,xyz,r,\tf", File("f", 0)},
    {"no_tab", Parser::List, "+r,s5, name", kSkipped},
    {"empty_name", Parser::List, "+r,s5,\t", kSkipped},
    {"plus_alone", Parser::List, "+", kSkipped},
};
INSTANTIATE_TEST_SUITE_P(Eplf, ListingParserTest, testing::ValuesIn(kEplfLines), CaseName);

// Lines as the common servers send them. The vsftpd and pyftpdlib lines were captured from
// the Debian packages; the others follow the servers' documented formats.
const std::vector<ListingCase> kServerLines = {
    {"vsftpd_file", Parser::List,
     "-rw-r--r--    1 0        0               3 Dec 12 16:24 a file.txt", File("a file.txt", 3)},
    {"vsftpd_leading_space", Parser::List,
     "-rw-r--r--    1 0        0               2 Dec 12 16:24  lead", File(" lead", 2)},
    {"vsftpd_trailing_space", Parser::List,
     "-rw-r--r--    1 0        0               2 Dec 12 16:24 trail ", File("trail ", 2)},
    {"vsftpd_big_file", Parser::List,
     "-rw-r--r--    1 0        0        5368709120 Dec 12 16:24 big.iso",
     File("big.iso", 5368709120ULL)},
    {"vsftpd_link", Parser::List,
     "lrwxrwxrwx    1 0        0               3 Dec 12 16:24 linkdir -> pub", Link("linkdir", 3)},
    {"vsftpd_old_year", Parser::List,
     "drwxr-xr-x    2 0        0            4096 Jan 01  2020 my docs", Dir("my docs", 4096)},
    {"pyftpdlib_directory", Parser::List,
     "drwxr-xr-x   2 root     root         4096 Dec 12 16:24 my docs", Dir("my docs", 4096)},
    {"pyftpdlib_pipe", Parser::List, "prw-r--r--   1 root     root            0 Dec 12 16:24 fifo",
     File("fifo", 0)},
    {"pyftpdlib_mlsd_file", Parser::Mlsd,
     "modify=20261212162407;perm=r;size=5368709120;type=file;unique=fe00ga72379; big.iso",
     File("big.iso", 5368709120ULL, "fe00ga72379")},
    {"pyftpdlib_mlsd_leading_space", Parser::Mlsd,
     "modify=20261212162407;perm=r;size=2;type=file;unique=fe00ga7237b;  lead",
     File(" lead", 2, "fe00ga7237b")},
    {"pyftpdlib_mlsd_directory", Parser::Mlsd,
     "modify=20261212162407;perm=el;size=4096;type=dir;unique=fe00ga72377; my docs",
     Dir("my docs", 4096, "fe00ga72377")},
    {"proftpd_file", Parser::List,
     "-rw-r--r--   1 ftp      ftp          1234 Jan  1  2020 file.txt", File("file.txt", 1234)},
    {"proftpd_mlsd_file", Parser::Mlsd,
     "modify=20200101120000;perm=adfr;size=1234;type=file;unique=FD00U2A3;UNIX.group=1000;"
     "UNIX.mode=0644;UNIX.owner=1000; file.txt",
     File("file.txt", 1234, "FD00U2A3")},
    {"proftpd_mlsd_link", Parser::Mlsd,
     "modify=20200101120000;perm=adfr;size=4;type=OS.unix=slink:/srv/ftp/pub;unique=FD00U2A4;"
     "UNIX.mode=0777; pub-link",
     Link("pub-link", 4, "FD00U2A4")},
    {"proftpd_mlsd_cdir", Parser::Mlsd,
     "modify=20200101120000;perm=flcdmpe;type=cdir;unique=FD00U2;UNIX.group=0;UNIX.mode=0755;"
     "UNIX.owner=0; .",
     kSelfOrParent},
    {"pureftpd_directory", Parser::List,
     "drwxr-xr-x    2 1000       1000             4096 Dec 12 16:00 pub", Dir("pub", 4096)},
    {"pureftpd_mlsd_pdir", Parser::Mlsd,
     "type=pdir;sizd=4096;modify=20200101120000;UNIX.mode=0755;UNIX.uid=0;UNIX.gid=0;"
     "unique=803g2; ..",
     kSelfOrParent},
    {"pureftpd_mlsd_file", Parser::Mlsd,
     "type=file;size=1234;modify=20200101120000;UNIX.mode=0644;UNIX.uid=1000;UNIX.gid=1000;"
     "unique=803g1a2b3; file.txt",
     File("file.txt", 1234, "803g1a2b3")},
    {"iis_directory", Parser::List, "12-01-20  10:30AM       <DIR>          pub", Dir("pub", 0)},
    {"iis_file", Parser::List, "01-16-20  12:00AM            1234567 file name.txt",
     File("file name.txt", 1234567)},
    {"iis_unix_style", Parser::List,
     "-rwxrwxrwx   1 owner    group          1234567 Jan 16  2020 file name.txt",
     File("file name.txt", 1234567)},
    {"iis_mlsd_directory", Parser::Mlsd, "type=dir;modify=20200101120000; pub", Dir("pub", 0)},
    {"filezilla_server_directory", Parser::List,
     "drwxr-xr-x 1 ftp ftp              0 Dec 12 16:00 pub", Dir("pub", 0)},
    {"filezilla_server_file", Parser::List,
     "-rw-r--r-- 1 ftp ftp        1234567 Jan 01  2020 file.txt", File("file.txt", 1234567)},
    {"filezilla_server_mlsd_file", Parser::Mlsd,
     "type=file;size=1234567;modify=20200101120000.000;perms=awrfd; file.txt",
     File("file.txt", 1234567)},
};
// Instantiates the server rows, which mix List and Mlsd, so the dispatch in Parse is exercised
// within one suite.
INSTANTIATE_TEST_SUITE_P(Servers, ListingParserTest, testing::ValuesIn(kServerLines), CaseName);

// Every prefix of every line above, through both parsers: whatever comes back stays inside
// the line. Under the address sanitizer this also proves no read past the end.
TEST(ListingParserCutLinesTest, EntriesStayInsideTheLine) {
    // Each cut goes through both parsers regardless of the row's own parser, so List also sees
    // MLSD text and the other way round.
    for (const auto* table : {&kMlsdLines, &kUnixLines, &kDosLines, &kEplfLines, &kServerLines}) {
        for (const ListingCase& c : *table) {
            // length runs up to and including size, so the uncut line is checked too: a 10-byte
            // line gives 11 cuts, starting with the empty one.
            for (std::size_t length = 0; length <= c.line.size(); ++length) {
                // A copy of exactly this length, so reading beyond it is caught.
                const std::string cut = c.line.substr(0, length);
                for (const Parser parser : {Parser::List, Parser::Mlsd}) {
                    const ListingLine got = Parse(parser, cut);
                    // Unparsable and SelfOrParent are acceptable for any cut; only entries carry
                    // invariants to check.
                    if (got.kind != Kind::Entry)
                        continue;
                    SCOPED_TRACE("line '" + cut + "'");
                    EXPECT_FALSE(got.entry.name.empty());
                    // Checks that the name is a contiguous run of the input bytes. A name
                    // assembled from bytes outside the cut, or rearranged, fails, but its position
                    // in the line is not checked.
                    EXPECT_NE(cut.find(got.entry.name), std::string::npos);
                    // find returns 0 for an empty uniqueId, so entries without an id pass this
                    // check trivially.
                    EXPECT_NE(cut.find(got.entry.uniqueId), std::string::npos);
                    // The two flags exclude each other in every result, as they do in the File,
                    // Dir and Link helpers.
                    EXPECT_FALSE(got.entry.isDirectory && got.entry.isLink);
                }
            }
        }
    }
}

} // namespace
} // namespace zozevor
