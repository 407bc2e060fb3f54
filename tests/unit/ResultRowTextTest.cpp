/*
 * Checks the texts a result row is shown and sorted with. These cover the size text and the key
 * the Size column sorts by, the file category from the name's last extension or the folder marker
 * size, and row comparison for sorting. They also cover folder and result addresses built from a
 * row's location together with the entry that found it, password hiding, and splitting a location
 * back into server, folder and name. A location is server text, folder and name as BuildLocation
 * joins them. The entry, where given, supplies the credentials, port and scheme that the location
 * does not carry.
 */
#include "results/FileCategory.h"
#include "results/FolderAddress.h"
#include "results/LocationParts.h"
#include "results/ResultSort.h"
#include "results/SizeText.h"
#include "search/DirectoryWalk.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zozevor {
namespace {

// The key is what SizeSortKey gives for the shown text, not for the raw size, so sorting follows
// what the user sees.
struct SizeCase {
    const char* name;
    std::uint64_t size;
    const char* text;
    std::uint64_t key;
};

// Test output names the row, not its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SizeTextTest : public testing::TestWithParam<SizeCase> {};

// Each row checks both steps, size to text and text to key, so the two stay consistent.
TEST_P(SizeTextTest, FormatsAndKeys) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(FormatSizeText(c.size), c.text);
    EXPECT_EQ(SizeSortKey(c.text), c.key);
}

constexpr std::uint64_t GiB = 1ull << 30;

// Below 1024 the unit is bytes, even for 1 ("1 bytes"). Below 1 MiB it is Kbytes, and Mbytes
// beyond that, always rounded down. So 1535 shows "1 Kbytes" with key 1024. The marker 4294967295
// is 4095.99… MiB and shows "4095 Mbytes", the same as 4294967294. 2^50 gives 2^30 = 1073741824
// Mbytes.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeTextTest,
    testing::Values(SizeCase{"zero", 0, "0 bytes", 0}, SizeCase{"one", 1, "1 bytes", 1},
                    SizeCase{"largest_bytes", 1023, "1023 bytes", 1023},
                    SizeCase{"one_kbyte", 1024, "1 Kbytes", 1024},
                    SizeCase{"rounds_down", 1535, "1 Kbytes", 1024},
                    SizeCase{"largest_kbytes", 1048575, "1023 Kbytes", 1023 * 1024},
                    SizeCase{"one_mbyte", 1048576, "1 Mbytes", 1048576},
                    SizeCase{"just_under_4_gib", 4294967294u, "4095 Mbytes", 4095ull << 20},
                    SizeCase{"folder_marker", 4294967295u, "4095 Mbytes", 4095ull << 20},
                    SizeCase{"exactly_4_gib", 4 * GiB, "4096 Mbytes", 4096ull << 20},
                    SizeCase{"five_gib", 5 * GiB, "5120 Mbytes", 5120ull << 20},
                    SizeCase{"huge", 1ull << 50, "1073741824 Mbytes", 1ull << 50}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// A label, a location, and the category ClassifyFileName must give for it.
struct CategoryCase {
    const char* name;
    const char* location;
    FileCategory category;
};

// Test output names the row, not its bytes.
void PrintTo(const CategoryCase& c, std::ostream* os) {
    *os << c.name;
}

class ClassifyTest : public testing::TestWithParam<CategoryCase> {};

TEST_P(ClassifyTest, Classifies) {
    EXPECT_EQ(ClassifyFileName(GetParam().location), GetParam().category);
}

// Only the text after the last dot of the last path part counts, and the match here is
// case-sensitive: "x.MP3" is Other. "a.tar.gz" is judged by "gz" alone. Dots in the host or a
// folder are ignored, so "h/x.zip/c" is Other. A trailing dot is Other too.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyTest,
    testing::Values(CategoryCase{"mp3_is_media", "h/pub/x.mp3", FileCategory::Media},
                    CategoryCase{"upper_MP3_is_other", "h/pub/x.MP3", FileCategory::Other},
                    CategoryCase{"tar_gz_is_other", "h/a.tar.gz", FileCategory::Other},
                    CategoryCase{"tz_is_archive", "h/a.tz", FileCategory::Archive},
                    CategoryCase{"c_is_document", "h/src/x.c", FileCategory::Document},
                    CategoryCase{"sh_is_program", "h/bin/run.sh", FileCategory::Program},
                    CategoryCase{"trailing_dot_is_other", "h/x.", FileCategory::Other},
                    CategoryCase{"no_dot_is_other", "h/pub/README", FileCategory::Other},
                    CategoryCase{"dot_in_host", "h.d/pub/README", FileCategory::Other},
                    CategoryCase{"dot_in_folder", "h/pub.old/x", FileCategory::Other},
                    CategoryCase{"dot_in_folder_with_known_tail", "h/x.zip/c", FileCategory::Other},
                    CategoryCase{"mpeg_is_media", "h/v.mpeg", FileCategory::Media},
                    CategoryCase{"java_is_document", "h/A.java", FileCategory::Document}),
    [](const testing::TestParamInfo<CategoryCase>& info) { return info.param.name; });

// The marker is the whole 64-bit value 0xFFFFFFFF. 0x1FFFFFFFF has the same low 32 bits and still
// stays Media, so the size is not cut to 32 bits before the check.
TEST(ResultRowCategoryTest, FolderImageOnlyForTheExactMarkerSize) {
    EXPECT_EQ(ResultRowCategory("h/x.mp3", 0xFFFFFFFFu), FileCategory::Folder);
    EXPECT_EQ(ResultRowCategory("h/x.mp3", 0xFFFFFFFEu), FileCategory::Media);
    EXPECT_EQ(ResultRowCategory("h/x.mp3", 0x1FFFFFFFFull), FileCategory::Media);
    EXPECT_EQ(ResultRowCategory("h/x.mp3", 5 * GiB), FileCategory::Media);
    EXPECT_EQ(FileCategoryName(FileCategory::Folder), "folder");
    EXPECT_EQ(FileCategoryName(FileCategory::Archive), "archive");
}

// A row as the list holds it, with its size already as shown text.
struct Row {
    std::string location;
    std::string size;
};

// Stable-sorts with CompareResultRows(...) < 0 as the less-than. It returns one column so the
// expected order reads plainly. Rows that compare equal keep their input order.
std::vector<std::string> sorted(std::vector<Row> rows, SortColumn column, bool bySize) {
    std::stable_sort(rows.begin(), rows.end(), [column](const Row& a, const Row& b) {
        return CompareResultRows(a.location, a.size, b.location, b.size, column) < 0;
    });
    std::vector<std::string> out;
    for (const Row& row : rows)
        out.push_back(bySize ? row.size : row.location);
    return out;
}

// Sizes sort by the key for their text, not by its bytes, so "200 bytes" comes before "1023 bytes"
// and "1 Kbytes". The same size text compares equal whatever the locations are.
TEST(CompareResultRowsTest, SizeColumnSortsByShownSize) {
    const std::vector<Row> rows = {{"h/a", "3 Kbytes"},    {"h/b", "200 bytes"},
                                   {"h/c", "1 Mbytes"},    {"h/d", "1023 bytes"},
                                   {"h/e", "5120 Mbytes"}, {"h/f", "4095 Mbytes"},
                                   {"h/g", "1023 Kbytes"}, {"h/h", "1 Kbytes"}};
    EXPECT_EQ(sorted(rows, SortColumn::Size, true),
              (std::vector<std::string>{"200 bytes", "1023 bytes", "1 Kbytes", "3 Kbytes",
                                        "1023 Kbytes", "1 Mbytes", "4095 Mbytes", "5120 Mbytes"}));
    EXPECT_EQ(CompareResultRows("h/a", "1 Kbytes", "h/b", "1 Kbytes", SortColumn::Size), 0);
    EXPECT_GT(CompareResultRows("h/a", "5120 Mbytes", "h/b", "4095 Mbytes", SortColumn::Size), 0);
}

// Plain unsigned bytes decide. '-' (0x2D) < '.' (0x2E) < '/' (0x2F), so "h.example/z" comes first
// and "h/a-b" precedes "h/a.txt" and "h/a/b". 'B' (0x42) comes before 'a' (0x61), a prefix sorts
// first, and byte 0xE4 sorts last because it is unsigned.
TEST(CompareResultRowsTest, FilesColumnIsUnsignedByteOrder) {
    const std::vector<Row> rows = {{"h/a.txt", ""},    {"h/B.txt", ""}, {"h/\xe4.txt", ""},
                                   {"h/a", ""},        {"h/a-b", ""},   {"h/a/b", ""},
                                   {"h.example/z", ""}};
    EXPECT_EQ(sorted(rows, SortColumn::Files, false),
              (std::vector<std::string>{"h.example/z", "h/B.txt", "h/a", "h/a-b", "h/a.txt",
                                        "h/a/b", "h/\xe4.txt"}));
    EXPECT_EQ(CompareResultRows("h/x", "", "h/x", "", SortColumn::Files), 0);
}

// address is empty when the location names no folder to open.
struct FolderCase {
    const char* name;
    std::string location;
    std::optional<std::string> address;
};

// Test output names the row, not its bytes.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderAddressTest : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderAddressTest, BuildsAddress) {
    EXPECT_EQ(FolderAddress(GetParam().location), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderAddressTest,
    testing::Values(FolderCase{"with_credentials", "u:p@h/pub/x.zip", "ftp://u:p@h/pub"},
                    FolderCase{"root_file", "h/x.zip", "ftp://h"},
                    FolderCase{"drops_only_file_name", "h/pub/sub/x", "ftp://h/pub/sub"},
                    FolderCase{"no_slash", "hx.zip", std::nullopt},
                    FolderCase{"leading_slash_only", "/x.zip", std::nullopt},
                    FolderCase{"over_long_kept_whole", "h/" + std::string(300, 'd') + "/x",
                               "ftp://h/" + std::string(300, 'd')}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// Not even a mark where the password was: passwords are never shown, the issue says.
TEST(FolderAddressTest, PasswordIsHiddenWhenShown) {
    // Only a user:password before an '@' that comes before the first slash after the host is
    // touched. "a@b:c" sits in the path, and "u:h/pub" has no '@', so both stay unchanged.
    EXPECT_EQ(AddressWithoutPassword("ftp://u:secret@h/pub"), "ftp://u@h/pub");
    EXPECT_EQ(AddressWithoutPassword("ftp://h/pub"), "ftp://h/pub");
    EXPECT_EQ(AddressWithoutPassword("ftp://h/a@b:c"), "ftp://h/a@b:c");
    EXPECT_EQ(AddressWithoutPassword("ftp://u:h/pub"), "ftp://u:h/pub");
}

// A row names its server without the password; the entry that found it says how to reach it.
struct RowServerCase {
    const char* name;
    std::string location;
    std::string entry;
    std::string path;                         // RowPath
    std::optional<std::string> folderAddress; // FolderAddressWithCredentials
    std::string address;                      // ResultAddress
};

void PrintTo(const RowServerCase& c, std::ostream* os) {
    *os << c.name;
}

class RowServerTest : public testing::TestWithParam<RowServerCase> {};

// The location names the server without a password ("u@h"), and the entry gives back the password,
// port and scheme. The folder address may carry the password, but the result address must never
// hold "secret".
TEST_P(RowServerTest, TakesTheEntrysCredentialsPortAndMode) {
    const RowServerCase& c = GetParam();
    EXPECT_EQ(RowPath(c.location, c.entry), c.path);
    EXPECT_EQ(FolderAddressWithCredentials(c.location, c.entry), c.folderAddress);
    EXPECT_EQ(ResultAddress(c.location, c.entry), c.address);
    EXPECT_EQ(ResultAddress(c.location, c.entry).find("secret"), std::string::npos);
}

// The explicit_tls row takes the ftpes scheme from the entry. In password_with_at_and_colon, the
// raw ':' in "se%40c:ret" is written as %3A. An escaped '/' in a user name stays %2F. With an
// empty entry the location's own server text is read, port included. A location with no slash
// gives an empty path and no folder address.
INSTANTIATE_TEST_SUITE_P(
    Table, RowServerTest,
    testing::Values(RowServerCase{"old_form", "u@h/pub/x.zip", "u:secret@h/pub", "/pub/x.zip",
                                  "ftp://u:secret@h/pub", "ftp://u@h/pub/x.zip"},
                    RowServerCase{"anonymous_at_the_root", "h/x.zip", "h", "/x.zip", "ftp://h",
                                  "ftp://h/x.zip"},
                    RowServerCase{"port", "u@h:2121/a b/x", "u:secret@h:2121", "/a b/x",
                                  "ftp://u:secret@h:2121/a%20b", "ftp://u@h:2121/a%20b/x"},
                    RowServerCase{"explicit_tls", "u@h/pub/x", "ftpes://u:secret@h/pub", "/pub/x",
                                  "ftpes://u:secret@h/pub", "ftpes://u@h/pub/x"},
                    RowServerCase{"password_with_at_and_colon", "u@h/x", "ftp://u:se%40c:ret@h/",
                                  "/x", "ftp://u:se%40c%3Aret@h", "ftp://u@h/x"},
                    RowServerCase{"slash_in_user_name", "a%2Fb@h/d/x", "ftp://a%2Fb:secret@h/",
                                  "/d/x", "ftp://a%2Fb:secret@h/d", "ftp://a%2Fb@h/d/x"},
                    RowServerCase{"ipv6", "u@[::1]:2121/d/x", "u:secret@[::1]:2121", "/d/x",
                                  "ftp://u:secret@[::1]:2121/d", "ftp://u@[::1]:2121/d/x"},
                    RowServerCase{"no_entry_reads_the_server_text", "h:2121/d/x", "", "/d/x",
                                  "ftp://h:2121/d", "ftp://h:2121/d/x"},
                    RowServerCase{"no_file", "h", "h", "", std::nullopt, "ftp://h"}),
    [](const testing::TestParamInfo<RowServerCase>& info) { return info.param.name; });

// A location as the walk builds it, taken apart again into what it was built from.
struct PartsCase {
    const char* name;
    std::string server;
    std::string folder;
    std::string file;
};

void PrintTo(const PartsCase& c, std::ostream* os) {
    *os << c.name;
}

class LocationPartsTest : public testing::TestWithParam<PartsCase> {};

// Builds a location from its three parts, then splits it and expects each part back. The location
// is streamed on failure so a bad split can be seen.
TEST_P(LocationPartsTest, GiveBackWhatTheLocationWasBuiltFrom) {
    const PartsCase& c = GetParam();
    const std::string location = BuildLocation(c.server, c.folder, c.file);
    const LocationParts parts = SplitLocation(location);
    EXPECT_EQ(parts.server, c.server) << location;
    EXPECT_EQ(parts.folder, c.folder) << location;
    EXPECT_EQ(parts.name, c.file) << location;
}

// The hard rows put '@' and ':' in the folder and name after credentials. Others have a leading
// space and doubled spaces, dotted folders and files, and control characters. A file at the root
// must give back "/" as its folder.
INSTANTIATE_TEST_SUITE_P(
    Table, LocationPartsTest,
    testing::Values(PartsCase{"at_the_root", "h", "/", "x.zip"},
                    PartsCase{"one_folder_down", "h", "/pub", "x.zip"},
                    PartsCase{"deep_with_spaces", "h", "/pub/a b/c  d", " e.txt"},
                    PartsCase{"credentials", "u:p@h", "/pub", "x.zip"},
                    PartsCase{"at_sign_and_colon_in_the_name", "u:p@h", "/a:b@c", "d@e:f"},
                    PartsCase{"dot_folder_and_dot_file", "h", "/pub.old/.git", ".hidden"},
                    PartsCase{"name_without_extension", "h", "/src", "README"},
                    PartsCase{"control_characters", "h", "/a\tb", "c\r\nd"}),
    [](const testing::TestParamInfo<PartsCase>& info) { return info.param.name; });

// Without any slash, the whole text is the server, and folder and name are empty.
TEST(LocationPartsTest, LocationWithoutSlashIsAllServer) {
    const LocationParts parts = SplitLocation("h");
    EXPECT_EQ(parts.server, "h");
    EXPECT_EQ(parts.folder, "");
    EXPECT_EQ(parts.name, "");
}

} // namespace
} // namespace zozevor
