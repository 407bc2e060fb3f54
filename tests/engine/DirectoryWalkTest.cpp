// The walk over an in-memory tree: order of work, locations, what is entered and what is
// reported, stops, and the guards against trees without end.

#include "search/DirectoryWalk.h"

#include "FakeFtp.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zozevor {
namespace {

using testing::Dir;
using ::testing::ElementsAre;
using testing::FakeConnection;
using testing::FakeTree;
using testing::File;

// Keeps what the walk reports as plain strings so whole sequences can be compared with
// ElementsAre; a row is its location, a space and its size in decimal.
class RecordingWalkSink : public WalkSink {
public:
    std::vector<std::string> rows; // "location size"
    std::vector<std::string> messages;
    void addResultRow(const std::string& location, std::uint64_t size) override {
        rows.push_back(location + " " + std::to_string(size));
    }
    void appendMessage(const std::string& line) override { messages.push_back(line); }
};

// Everything one walk left behind: the sink's rows and messages, the fake connection's event log,
// and the highest number of listings that were open at one time.
struct WalkRecord {
    std::vector<std::string> rows;
    std::vector<std::string> messages;
    std::vector<std::string> log;
    int mostOpenListings = 0;

    // The paths listed, in order.
    std::vector<std::string> listings() const {
        std::vector<std::string> paths;
        // Picks the "LIST p" events out of the log and keeps p, dropping the five characters of
        // "LIST "; rfind at position 0 only tests for that prefix.
        for (const std::string& event : log)
            if (event.rfind("LIST ", 0) == 0)
                paths.push_back(event.substr(5));
        return paths;
    }
};

// Walks the tree as server h; cancelAt names the connection event at which Stop is pressed.
WalkRecord Walk(const FakeTree& tree, const std::string& pattern = "*",
                const WalkLimits& options = {}, const std::string& cancelAt = {}) {
    // The token is shared with the connection's event hook, so a test can stop the walk exactly
    // when a chosen event is recorded; the fake never records an empty event, so an empty cancelAt
    // lets the walk run to its end.
    CancelToken cancel;
    FakeConnection connection(tree);
    connection.onEvent = [&](const std::string& event) {
        if (event == cancelAt)
            cancel.cancel();
    };
    RecordingWalkSink sink;
    WalkStartDirectory(connection, "h", pattern, cancel, sink, options);
    // Checked after every walk, stopped or not: each listing that was opened must be closed by the
    // time the walk returns.
    EXPECT_EQ(connection.openListings, 0) << "every listing is closed";
    return {sink.rows, sink.messages, connection.log, connection.mostOpenListings};
}

// A root with plain files, a file of 5ull << 30 = 5368709120 bytes (more than 32 bits hold),
// dot-names, a directory named like a file (docs.txt) and directories two levels deep.
FakeTree SmallTree() {
    FakeTree tree;
    tree.directories["/"] = {{File("a.txt", 10), Dir("pub"), File("b.zip", 5ull << 30),
                              Dir(".hidden"), Dir("."), Dir(".."), Dir("incoming")}};
    tree.directories["/pub"] = {{File("x.txt", 1), Dir("sub"), Dir("docs.txt"), File("y.c", 2)}};
    tree.directories["/pub/sub"] = {{File("deep.txt", 3)}};
    tree.directories["/pub/docs.txt"] = {{File("readme", 4)}};
    tree.directories["/incoming"] = {{File("in.txt", 5)}};
    tree.directories["/.hidden"] = {{File("secret.txt", 6)}};
    return tree;
}

// Expected order: every matching entry of a listing is reported before any subdirectory is
// entered, and subdirectories are walked depth first in listing order; entered directories give no
// row, while ".hidden", "." and ".." give rows of size 0 and are never listed.
TEST(DirectoryWalk, ReportsEachDirectoryBeforeDescendingInListingOrder) {
    const WalkRecord walk = Walk(SmallTree());
    EXPECT_THAT(walk.rows,
                ElementsAre("h/a.txt 10", "h/b.zip 5368709120", "h/.hidden 0", "h/. 0", "h/.. 0",
                            "h/pub/x.txt 1", "h/pub/y.c 2", "h/pub/sub/deep.txt 3",
                            "h/pub/docs.txt/readme 4", "h/incoming/in.txt 5"));
    EXPECT_THAT(walk.listings(),
                ElementsAre("/", "/pub", "/pub/sub", "/pub/docs.txt", "/incoming"));
    EXPECT_EQ(walk.log.front(), "PWD") << "asked once, before the first listing";
    EXPECT_EQ(std::count(walk.log.begin(), walk.log.end(), "PWD"), 1);
    // One open listing at most means the walk closes a listing before it lists any subdirectory.
    EXPECT_EQ(walk.mostOpenListings, 1) << "a listing is closed before its subdirectories";
    EXPECT_TRUE(walk.messages.empty());
}

TEST(DirectoryWalk, MatchesFileNamesOnlyAgainstThePattern) {
    const WalkRecord walk = Walk(SmallTree(), "*.txt");
    // The directory docs.txt is entered but not reported; the dot-directory .hidden is
    // reported like a file when it matches, and never entered.
    EXPECT_THAT(walk.rows, ElementsAre("h/a.txt 10", "h/pub/x.txt 1", "h/pub/sub/deep.txt 3",
                                       "h/incoming/in.txt 5"));
    // Only ".hidden" starts with ".h"; it comes back as a row of size 0, as a file would.
    EXPECT_THAT(Walk(SmallTree(), ".h*").rows, ElementsAre("h/.hidden 0"));
}

// The link is reported with size 0 but never listed, although the tree would serve "/up".
TEST(DirectoryWalk, NeverEntersLinksEvenWhenTheyPointAtDirectories) {
    FakeTree tree;
    ListingEntry link = Dir("up");
    link.isLink = true;
    tree.directories["/"] = {{link, File("z", 7)}};
    tree.directories["/up"] = {{File("never", 1)}};
    const WalkRecord walk = Walk(tree);
    EXPECT_THAT(walk.rows, ElementsAre("h/up 0", "h/z 7"));
    EXPECT_THAT(walk.listings(), ElementsAre("/"));
}

TEST(DirectoryWalk, SkipsDirectoriesThatCannotBeListedAndWalksTheirSiblings) {
    FakeTree tree;
    // "/denied" is in the tree but not listable and "/gone" is not in the tree at all; both
    // listings are refused and the walk still goes on to "/ok". Sizes default to 1.
    tree.directories["/"] = {{Dir("denied"), Dir("gone"), Dir("ok"), File("r.txt")}};
    tree.directories["/denied"] = {{File("no.txt")}, false};
    tree.directories["/ok"] = {{File("yes.txt")}};
    const WalkRecord walk = Walk(tree);
    EXPECT_THAT(walk.rows, ElementsAre("h/r.txt 1", "h/ok/yes.txt 1"));
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/denied", "/gone", "/ok"));
    EXPECT_TRUE(walk.messages.empty()) << "failures inside the walk are silent";
}

// When the first listing fails there is nothing left to walk: no rows and no other listing.
TEST(DirectoryWalk, StartDirectoryThatCannotBeListedEndsTheWalk) {
    FakeTree tree;
    tree.directories["/"] = {{File("a.txt")}, false};
    const WalkRecord walk = Walk(tree);
    EXPECT_TRUE(walk.rows.empty());
    EXPECT_THAT(walk.listings(), ElementsAre("/"));
}

// One row of the location table: server text, directory path and name, with the location
// BuildLocation must give and the path ChildPath must give.
struct LocationCase {
    const char* name;
    std::string serverText;
    std::string path;
    std::string file;
    std::string location;
    std::string childPath; // ChildPath(path, file)
};

// Lets gtest print a failing case by its name instead of its fields.
void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.name;
}

class Locations : public ::testing::TestWithParam<LocationCase> {};

TEST_P(Locations, JoinServerTextPathAndName) {
    const LocationCase& c = GetParam();
    EXPECT_EQ(BuildLocation(c.serverText, c.path, c.file), c.location);
    EXPECT_EQ(ChildPath(c.path, c.file), c.childPath);
}

// Cases: the root "/" adds one slash, not two; a relative path gets a slash before it in the
// location but not in the child path; user and password in the server text stay; leading and
// doubled spaces stay.
INSTANTIATE_TEST_SUITE_P(
    Table, Locations,
    ::testing::Values(
        LocationCase{"root_written_once", "h", "/", "a.txt", "h/a.txt", "/a.txt"},
        LocationCase{"nested_path", "h", "/pub/x", "a.txt", "h/pub/x/a.txt", "/pub/x/a.txt"},
        LocationCase{"relative_path_gets_a_slash", "h", "pub", "a.txt", "h/pub/a.txt", "pub/a.txt"},
        LocationCase{"credentials_kept", "u:p@h", "/pub", "a.txt", "u:p@h/pub/a.txt", "/pub/a.txt"},
        LocationCase{"name_with_spaces_unchanged", "h", "/a b", " lead  x", "h/a b/ lead  x",
                     "/a b/ lead  x"}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

TEST(DirectoryWalk, NamesTheStartDirectoryAsTheServerReportsIt) {
    FakeTree tree;
    // The server answers PWD with "pub", and the resolver maps the empty path to "pub": the first
    // listing is of "" while children are listed as "pub/x", and the locations still show
    // "h/pub/".
    tree.pwd = std::string("pub");
    // A path reported without "/" is listed as the current directory, not by its name.
    tree.resolve = [](const std::string& path) { return path.empty() ? "pub" : path; };
    tree.directories["pub"] = {{File("a.txt"), Dir("x")}};
    tree.directories["pub/x"] = {{File("b.txt")}};
    const WalkRecord walk = Walk(tree);
    EXPECT_THAT(walk.rows, ElementsAre("h/pub/a.txt 1", "h/pub/x/b.txt 1"));
    EXPECT_THAT(walk.listings(), ElementsAre("", "pub/x"));
}

TEST(DirectoryWalk, WithoutTheServersNameForTheStartDirectoryWalksTheRoot) {
    FakeTree tree;
    // A refused PWD is expected to leave the walk at "/", with no message.
    tree.pwd = Error::refused("550 PWD not allowed.");
    tree.directories["/"] = {{File("a.txt"), Dir("pub")}};
    tree.directories["/pub"] = {{File("b.txt")}};
    const WalkRecord walk = Walk(tree);
    EXPECT_THAT(walk.rows, ElementsAre("h/a.txt 1", "h/pub/b.txt 1"));
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/pub"));
}

TEST(DirectoryWalk, StopBetweenEntriesHandlesNoFurtherEntryAndOpensNoListing) {
    // The stop comes while b.txt is being read: b.txt itself is not reported either.
    const WalkRecord walk = Walk(SmallTree(), "*", {}, "ENTRY / b.zip");
    EXPECT_THAT(walk.rows, ElementsAre("h/a.txt 10"));
    EXPECT_THAT(walk.listings(), ElementsAre("/"));
    EXPECT_EQ(walk.log.back(), "CLOSE /");
}

TEST(DirectoryWalk, StopBeforeDescentEntersNoFurtherDirectoryAtAnyLevel) {
    // Stop is pressed as "/pub" is closed: its rows stand, but neither "/pub/sub" below nor
    // "/incoming" at the level above is listed.
    const WalkRecord walk = Walk(SmallTree(), "*", {}, "CLOSE /pub");
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/pub"));
    EXPECT_EQ(walk.rows.back(), "h/pub/y.c 2") << "what was found before the stop stands";
    EXPECT_EQ(walk.log.back(), "CLOSE /pub");
}

TEST(DirectoryWalk, ReportsNothingOnceStoppedBeforeItStarts) {
    CancelToken cancel;
    // Cancelled before the call: the connection is not asked anything, not even PWD.
    cancel.cancel();
    FakeTree tree = SmallTree();
    FakeConnection connection(tree);
    RecordingWalkSink sink;
    WalkStartDirectory(connection, "h", "*", cancel, sink);
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_TRUE(connection.log.empty());
}

// /loop holds f.txt and a directory loop that is /loop itself again, at every depth.
FakeTree LoopTree(const std::string& uniqueId) {
    FakeTree tree;
    // Strips one "/loop" (5 characters) while the path ends in "/loop/loop" (10 characters):
    // "/loop/loop/loop" becomes "/loop/loop", then "/loop", so every depth serves the same
    // entries.
    tree.resolve = [](std::string path) {
        while (path.size() >= 10 && path.compare(path.size() - 10, 10, "/loop/loop") == 0)
            path.resize(path.size() - 5);
        return path;
    };
    // Both loop entries carry the same unique id, so a non-empty id lets the walk see that
    // "/loop/loop" is "/loop" again.
    tree.directories["/"] = {{Dir("loop", uniqueId)}};
    tree.directories["/loop"] = {{File("f.txt"), Dir("loop", uniqueId)}};
    return tree;
}

TEST(DirectoryWalk, EntersNoDirectoryThatIsItsOwnAncestorWhenEntriesCarryUniqueIds) {
    // With ids, the walk lists "/loop" once and stops there without a message.
    const WalkRecord walk = Walk(LoopTree("dev1.ino42"));
    EXPECT_THAT(walk.rows, ElementsAre("h/loop/f.txt 1"));
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/loop"));
    EXPECT_TRUE(walk.messages.empty());
}

TEST(DirectoryWalk, WalksEveryOtherNameOfADirectory) {
    // A server that follows links gives the link the identity of its target. Whichever name
    // comes first, the files are found under both, as find -L finds them.
    FakeTree tree;
    tree.resolve = [](std::string path) { return path == "/alias" ? std::string("/real") : path; };
    // The two names share an id but are siblings, neither the other's ancestor, so both are
    // expected to be listed.
    tree.directories["/"] = {{Dir("alias", "dev1.ino7"), Dir("real", "dev1.ino7")}};
    tree.directories["/real"] = {{File("f.txt")}};
    const WalkRecord walk = Walk(tree);
    EXPECT_THAT(walk.rows, ElementsAre("h/alias/f.txt 1", "h/real/f.txt 1"));
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/alias", "/real"));
}

TEST(DirectoryWalk, DepthBoundEndsATreeWithoutEndAndSaysSoOnce) {
    WalkLimits options;
    options.maxDepth = 3;
    // Without ids only the depth bound ends the loop: maxDepth 3 allows three levels below the
    // root, each giving one f.txt, and exactly one message naming the server.
    const WalkRecord walk = Walk(LoopTree(""), "*", options);
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/loop", "/loop/loop", "/loop/loop/loop"));
    EXPECT_THAT(walk.rows,
                ElementsAre("h/loop/f.txt 1", "h/loop/loop/f.txt 1", "h/loop/loop/loop/f.txt 1"));
    ASSERT_EQ(walk.messages.size(), 1u);
    EXPECT_NE(walk.messages[0].find("server h"), std::string::npos) << walk.messages[0];
}

TEST(DirectoryWalk, BoundsTheDirectoriesOneListingMayQueue) {
    WalkLimits options;
    // Only two of the four subdirectories may be queued: "/d3" is in the tree yet never listed,
    // "/d4" neither, and z.txt after them is still reported.
    options.maxPendingDirectories = 2;
    FakeTree tree;
    tree.directories["/"] = {{Dir("d1"), Dir("d2"), Dir("d3"), Dir("d4"), File("z.txt")}};
    tree.directories["/d1"] = {};
    tree.directories["/d2"] = {};
    tree.directories["/d3"] = {};
    const WalkRecord walk = Walk(tree, "*", options);
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/d1", "/d2"));
    EXPECT_THAT(walk.rows, ElementsAre("h/z.txt 1")) << "files after the bound still count";
    EXPECT_EQ(walk.messages.size(), 1u);
}

TEST(DirectoryWalk, BoundsTheDirectoriesWaitingAtEveryLevelTogether) {
    // Each level queues its directories while the walk goes deeper: a bound per listing times
    // the depth would be no bound at all.
    FakeTree tree;
    tree.directories["/"] = {{Dir("a"), Dir("b")}};
    tree.directories["/a"] = {{Dir("c"), Dir("d")}};
    tree.directories["/a/c"] = {{File("deep.txt")}};
    tree.directories["/a/d"] = {};
    tree.directories["/b"] = {{File("b.txt")}};
    WalkLimits limits;
    limits.maxPendingDirectories = 3;
    const WalkRecord walk = Walk(tree, "*", limits);
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/a", "/a/c", "/b"))
        << "/a/d would make four wait at once; once /a is done there is room again";
    EXPECT_THAT(walk.rows, ElementsAre("h/a/c/deep.txt 1", "h/b/b.txt 1"));
    ASSERT_EQ(walk.messages.size(), 1u);
    EXPECT_NE(walk.messages[0].find("Listing of /a on server h"), std::string::npos)
        << walk.messages[0];

    // "/a" and "/b" take 2 + 2 = 4 bytes, within 5; "/a/c" is 4 bytes, which with "/b" waiting
    // already makes 6, so it is never listed.
    WalkLimits bytes;
    bytes.maxPendingPathBytes = 5; // "/a" and "/b" fit, "/a/c" does not
    const WalkRecord byBytes = Walk(tree, "*", bytes);
    EXPECT_THAT(byBytes.listings(), ElementsAre("/", "/a", "/b"));
}

TEST(DirectoryWalk, NamesThatArePathsAreNeitherEnteredNorReported) {
    FakeTree tree;
    // Maps any path containing "/.." to the root, so entering "x/../.." would list "/" a second
    // time.
    tree.resolve = [](const std::string& path) {
        return path.find("/..") != std::string::npos ? std::string("/") : path;
    };
    tree.directories["/"] = {
        {Dir("x/../.."), Dir("a/b"), File("/etc-like"), File("ok.txt"), Dir("..."), Dir("pub")}};
    tree.directories["/pub"] = {{File("p.txt")}};
    const WalkRecord walk = Walk(tree);
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/pub"));
    EXPECT_THAT(walk.rows, ElementsAre("h/ok.txt 1", "h/... 0", "h/pub/p.txt 1"));
}

TEST(DirectoryWalk, AnOverLongUniqueIdIsNotKept) {
    // Ids of any length would grow the walk's memory: one this long stands for nothing, and
    // the depth bound still ends the loop.
    WalkLimits limits;
    limits.maxDepth = 3;
    limits.maxUniqueIdLength = 8;
    // The id is 10 characters, over the limit of 8, so it is not used to find the loop, and the
    // walk lists the same four paths the depth bound allows without ids.
    const WalkRecord walk = Walk(LoopTree("0123456789"), "*", limits);
    EXPECT_THAT(walk.listings(), ElementsAre("/", "/loop", "/loop/loop", "/loop/loop/loop"));
}

TEST(DirectoryWalk, TellsOnceOfAListingTheServerCutShort) {
    FakeTree tree = SmallTree();
    // The fake hands out the notice only after the last entry has been read, so the walk must read
    // "/pub" to its end to see it.
    tree.directories["/pub"].notice = "226 Output truncated to 2 matches";
    const WalkRecord walk = Walk(tree);
    EXPECT_THAT(walk.messages, ElementsAre("Listing of /pub on server h is incomplete: 226 "
                                           "Output truncated to 2 matches"));
    // Ten rows, as many as the full walk of the same tree reports.
    EXPECT_EQ(walk.rows.size(), 10u) << "the walk goes on";
}

} // namespace
} // namespace zozevor
