// Kept listings: a search over what a walk kept gives the walk's own rows, in its order, for
// every pattern; the bound on what is kept; the JSON lines form, both ways and on bad input.

#include "search/KeptListing.h"

#include "FakeFtp.h"
#include "search/DirectoryWalk.h"
#include "search/KeptListingFile.h"
#include "search/SearchEngine.h"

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

// Size 7 is what the order test expects back as the row "h/up.txt 7", so a kept link is searched
// and reported like a file of that size.
ListingEntry Link(std::string name) {
    return ListingEntry{std::move(name), 7, true, true, {}};
}

// Rows of a walk, and what a recorder attached to it kept.
class KeepingWalkSink : public WalkSink {
public:
    // Holds the recorder by reference only, so the recorder must outlive the sink; WalkAndKeep and
    // the bound test both keep it alive for the whole walk.
    explicit KeepingWalkSink(KeptListings::Recorder& recorder) : m_recorder(recorder) {}
    std::vector<std::string> rows;
    std::vector<std::string> messages;
    // Rows are written as "location size", the same text SearchKept builds, so walk rows and
    // kept-search rows compare as plain strings.
    void addResultRow(const std::string& location, std::uint64_t size) override {
        rows.push_back(location + " " + std::to_string(size));
    }
    void appendMessage(const std::string& line) override { messages.push_back(line); }
    // Directory and entry events reach the recorder in the order the walk reports them, and that
    // order is what the kept listing must give back.
    void listedDirectory() override { m_recorder.listedDirectory(); }
    // Each false return from the recorder adds one "not kept" message, so a test can count
    // refusals without reaching into the recorder.
    void listedEntry(const std::string& path, const ListingEntry& entry) override {
        if (!m_recorder.listedEntry(path, entry))
            messages.push_back("not kept");
    }

private:
    KeptListings::Recorder& m_recorder;
};

// Walks the tree as server h with the pattern, keeping its listing under entry "h" in store.
std::vector<std::string> WalkAndKeep(const FakeTree& tree, const std::string& pattern,
                                     KeptListings& store, const WalkLimits& limits = {}) {
    CancelToken cancel;
    FakeConnection connection(tree);
    // The recorder is started before the walk so that every listing event of this walk reaches it
    // through the sink.
    std::unique_ptr<KeptListings::Recorder> recorder = store.startRecording("h", "h");
    KeepingWalkSink sink(*recorder);
    const WalkOutcome outcome = WalkStartDirectory(connection, "h", pattern, cancel, sink, limits);
    // Only a completed walk is kept; after a stopped or failed walk the recorder goes away unkept,
    // and the store keeps whatever it held before.
    if (outcome.end == WalkOutcome::End::Completed)
        recorder->keep();
    return sink.rows;
}

// The default depth is the walk's own default, so a search without a bound goes as deep as
// WalkAndKeep did with default limits.
std::vector<std::string> SearchKept(const KeptListing& listing, const std::string& pattern,
                                    std::size_t maxDepth = WalkLimits{}.maxDepth) {
    std::vector<std::string> rows;
    const std::size_t count = SearchKeptListing(
        listing, pattern,
        [&](const std::string& location, std::uint64_t size) {
            rows.push_back(location + " " + std::to_string(size));
        },
        maxDepth);
    // The count SearchKeptListing returns must equal the number of rows it delivered, so every
    // search here also checks that the two agree.
    EXPECT_EQ(count, rows.size());
    return rows;
}

// Gathers edge cases for one walk: a size beyond 32 bits (5 << 30 is 5368709120), dot entries,
// names holding a slash, a hidden directory, a directory named like a *.txt file, a directory
// listed twice, an empty one, and a name with a tab and a newline.
FakeTree MixedTree() {
    FakeTree tree;
    tree.directories["/"] = {{File("a.txt", 10), Dir("pub"), File("b.zip", 5ull << 30),
                              Dir(".hidden"), Dir("."), Dir(".."), Dir("incoming"), Link("up.txt"),
                              Dir("a/b"), File("/etc.txt"), Dir("locked"), Dir("empty"),
                              File("README")}};
    tree.directories["/pub"] = {{File("x.txt", 1), Dir("sub"), Dir("docs.txt"), File("y.c", 2),
                                 Dir("twice"), Dir("twice")}};
    tree.directories["/pub/sub"] = {{File("deep.txt", 3), Dir("deeper")}};
    tree.directories["/pub/sub/deeper"] = {{File("deepest.txt", 4)}};
    tree.directories["/pub/docs.txt"] = {{File("readme", 4)}};
    tree.directories["/pub/twice"] = {{File("t.txt", 8)}};
    // The tab and newline must survive both the row text and the pattern match, since the search
    // test also uses this name as a pattern.
    tree.directories["/incoming"] = {{File("in.txt", 5), File("tab\tand\nline.txt", 6)}};
    tree.directories["/.hidden"] = {{File("secret.txt", 6)}};
    tree.directories["/locked"] = testing::FakeDirectory({}, false);
    tree.directories["/empty"] = {};
    return tree;
}

// The log-in directory is "pub" with no leading slash and the root listing sits under the empty
// key, so the walk starts from a relative place and the kept search must rebuild its paths the
// same way.
FakeTree RelativeStartTree() {
    FakeTree tree;
    tree.pwd = std::string("pub");
    tree.directories[""] = {{File("r.txt"), Dir("x")}};
    tree.directories["pub/x"] = {{File("x.txt")}};
    return tree;
}

FakeTree LoopTree() {
    FakeTree tree;
    // Folds trailing "/loop" parts back: "/loop/loop/loop" becomes "/loop/loop" and then "/loop",
    // where folding stops; "/loop/other" is left as it is.
    tree.resolve = [](std::string path) {
        while (path.size() > 5 && path.compare(path.size() - 5, 5, "/loop") == 0 && path != "/loop")
            path.resize(path.size() - 5);
        return path;
    };
    // Both "loop" directories carry the same second argument "id1", so the nested one can be seen
    // as the directory already entered; the depth-4 case bounds the same tree by depth as well.
    tree.directories["/"] = {{Dir("loop", "id1"), File("top.txt")}};
    tree.directories["/loop"] = {{File("f.txt"), Dir("loop", "id1"), Dir("other")}};
    tree.directories["/loop/other"] = {{File("o.txt")}};
    return tree;
}

struct SearchCase {
    const char* name;
    // A function rather than a tree, so every walk in a case builds a fresh tree of its own.
    FakeTree (*tree)();
    // Applied both to the walk that keeps the listing and to the search over it, so both stop at
    // the same depth.
    std::size_t maxDepth;
};

class KeptSearch : public ::testing::TestWithParam<SearchCase> {};

// Lets gtest show a case by its name in failure messages instead of its raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

// One walk with "*" keeps everything; each pattern is then walked afresh and its rows must equal a
// search of that one kept listing, so the kept search has to filter, order and skip exactly as the
// walk does.
TEST_P(KeptSearch, GivesTheRowsOfAWalkInItsOrderForEveryPattern) {
    const SearchCase& c = GetParam();
    WalkLimits limits;
    limits.maxDepth = c.maxDepth;
    KeptListings store;
    static_cast<void>(WalkAndKeep(c.tree(), "*", store, limits));
    const std::shared_ptr<const KeptListing> kept = store.find("h");
    ASSERT_TRUE(kept);
    // Covers wildcards, the empty pattern, exact names including a link and a repeated directory,
    // a dot pattern, and a name holding control characters.
    for (const char* pattern : {"*", "*.*", "*.txt", "?.txt", "t*", "", "README", "*x*", ".*",
                                "twice", "up.txt", "tab\tand\nline.txt"}) {
        // Each pattern walk gets its own store, so these walks never replace the listing held in
        // kept.
        KeptListings again;
        const std::vector<std::string> walked = WalkAndKeep(c.tree(), pattern, again, limits);
        EXPECT_EQ(SearchKept(*kept, pattern, c.maxDepth), walked) << "pattern " << pattern;
    }
}

// The last argument names each instantiation after its case, so a failure shows which tree and
// depth it came from.
INSTANTIATE_TEST_SUITE_P(Trees, KeptSearch,
                         ::testing::Values(SearchCase{"mixed", MixedTree, 100},
                                           SearchCase{"mixed_depth_1", MixedTree, 1},
                                           SearchCase{"relative_start", RelativeStartTree, 100},
                                           SearchCase{"loop_by_id", LoopTree, 100},
                                           SearchCase{"loop_depth_4", LoopTree, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeptSearchOrder, ReportsADirectorysMatchesBeforeItsSubdirectoriesAndSkipsWhatTheWalkSkips) {
    KeptListings store;
    static_cast<void>(WalkAndKeep(MixedTree(), "*", store));
    // A directory's own files come before its subdirectories' rows; t.txt appears twice because
    // "twice" is listed twice in /pub, while nothing comes from .hidden, from the docs.txt
    // directory or from "/etc.txt".
    EXPECT_THAT(SearchKept(*store.find("h"), "*.txt"),
                ElementsAre("h/a.txt 10", "h/up.txt 7", "h/pub/x.txt 1", "h/pub/sub/deep.txt 3",
                            "h/pub/sub/deeper/deepest.txt 4", "h/pub/twice/t.txt 8",
                            "h/pub/twice/t.txt 8", "h/incoming/in.txt 5",
                            "h/incoming/tab\tand\nline.txt 6"));
    // Directories match too and are reported with size 0, dot entries included.
    EXPECT_THAT(SearchKept(*store.find("h"), ".*"), ElementsAre("h/.hidden 0", "h/. 0", "h/.. 0"));
}

TEST(KeptSearchOrder, ADepthBoundEntersNoDeeperThanAsked) {
    KeptListings store;
    static_cast<void>(WalkAndKeep(MixedTree(), "*", store));
    // deep.txt lies two levels below the start and deepest.txt three, so a bound of 1 finds
    // neither and a bound of 2 finds only deep.txt.
    EXPECT_THAT(SearchKept(*store.find("h"), "d*.txt", 1), ElementsAre());
    EXPECT_THAT(SearchKept(*store.find("h"), "d*.txt", 2), ElementsAre("h/pub/sub/deep.txt 3"));
}

TEST(KeptSearchOrder, DirectoriesNoKeptDirectoryLeadsToAreStartsOfTheirOwn) {
    // Two walks of one server in one file: each is searched from its own start, in turn.
    KeptListing listing("h");
    // Neither /a nor /b is reached through a kept Directory entry, while /b/c is reached through
    // /b's entry "c"; the expected rows show /a, then /b with /b/c inside its search.
    listing.beginDirectory("/a", 0);
    listing.addEntry("1.txt", 1, KeptEntryType::File);
    listing.beginDirectory("/b", 0);
    listing.addEntry("c", 0, KeptEntryType::Directory);
    listing.addEntry("2.txt", 2, KeptEntryType::File);
    listing.beginDirectory("/b/c", 0);
    listing.addEntry("3.txt", 3, KeptEntryType::File);
    EXPECT_THAT(SearchKept(listing, "*.txt"),
                ElementsAre("h/a/1.txt 1", "h/b/2.txt 2", "h/b/c/3.txt 3"));
}

TEST(KeptListingBound, ALongerListingThanTheBoundIsNotKeptAndTheWalkGoesOn) {
    KeptListingLimits limits;
    // Ten entries at most across the whole store, while eleven files are listed below.
    limits.maxEntries = 10;
    KeptListings store(limits);
    FakeTree tree;
    tree.directories["/"] = {};
    for (int i = 0; i < 11; ++i)
        tree.directories["/"].entries.push_back(
            File(std::string("f").append(std::to_string(i)).append(".txt")));
    CancelToken cancel;
    FakeConnection connection(tree);
    auto recorder = store.startRecording("h", "h");
    KeepingWalkSink sink(*recorder);
    EXPECT_EQ(WalkStartDirectory(connection, "h", "*", cancel, sink).end,
              WalkOutcome::End::Completed);
    // The bound limits only what is kept; the sink still gets all eleven rows.
    EXPECT_EQ(sink.rows.size(), 11u) << "the walk itself loses nothing";
    EXPECT_THAT(sink.messages, ElementsAre("not kept")) << "said once";
    // The eleventh entry was refused, so the recorder counts as dropped and the keep that follows
    // stores nothing.
    EXPECT_TRUE(recorder->dropped());
    recorder->keep();
    // The store is checked only once the recorder is gone.
    recorder.reset();
    EXPECT_FALSE(store.find("h"));
    EXPECT_EQ(store.entryCount(), 0u);

    // With one file fewer the listing has exactly ten entries, which still fits: a listing as long
    // as the bound is kept.
    tree.directories["/"].entries.pop_back();
    static_cast<void>(WalkAndKeep(tree, "*", store));
    ASSERT_TRUE(store.find("h")) << "ten fit, and nothing of the dropped one is still held";
    EXPECT_EQ(store.entryCount(), 10u);
}

TEST(KeptListingBound, IsOverAllServersAndAnEntrysOwnEarlierListingDoesNotCount) {
    KeptListingLimits limits;
    limits.maxEntries = 6;
    KeptListings store(limits);
    // Records one listing of the given length for an entry and keeps it; at the first refused
    // entry it returns false and leaves that recording unkept.
    auto record = [&](const std::string& entry, int entries) {
        auto recorder = store.startRecording(entry, entry);
        recorder->listedDirectory();
        for (int i = 0; i < entries; ++i)
            if (!recorder->listedEntry("/", File(std::string("f").append(std::to_string(i)))))
                return false;
        recorder->keep();
        return true;
    };
    EXPECT_TRUE(record("a", 4));
    // Four kept for a plus three would be seven, over the bound of six.
    EXPECT_FALSE(record("b", 3)) << "4 + 3 is beyond 6";
    EXPECT_TRUE(record("b", 2));
    // Two for b plus a's new four make six; if a's earlier four counted against its own
    // replacement this would be ten and fail.
    EXPECT_TRUE(record("a", 4)) << "replaces a's own four";
    EXPECT_EQ(store.entryCount(), 6u);
    // Six are already kept, so one more is over, and a still holds its four.
    EXPECT_FALSE(record("c", 1));
    EXPECT_EQ(store.find("a")->entryCount(), 4u);
}

TEST(KeptListingBound, ByteBoundHoldsForLongNames) {
    KeptListingLimits limits;
    // The bound is 3 MiB, 3145728 bytes; each name below is 1 << 19 = 524288 bytes, so six names
    // fill it and the eight attempts must meet a refusal by the seventh at the latest.
    limits.maxBytes = 3u << 20;
    KeptListings store(limits);
    auto recorder = store.startRecording("h", "h");
    recorder->listedDirectory();
    bool kept = true;
    // Stops at the first refusal so that no further entry is offered.
    for (int i = 0; i < 8 && kept; ++i)
        kept = recorder->listedEntry("/", File(std::string(1u << 19, 'n')));
    EXPECT_FALSE(kept);
}

TEST(KeptListingEngine, KeepsOnlyServersSearchedToTheirEndAndAStopLeavesTheEarlierListing) {
    testing::FakeConnector connector(MixedTree());
    testing::RecordingSink sink;
    KeptListings store;
    SearchOptions options;
    // No pause between worker starts, so the test does not wait on it.
    options.startPause = std::chrono::milliseconds(0);
    SearchEngine engine(connector, sink, options);
    engine.setKeptListings(&store);

    // Only "h" exists in the fake tree; the other two entries fail, and a server that fails must
    // keep nothing.
    const RunId first = engine.startRun("*.txt", {"h", "unknown.host", "refused.host"}).value();
    ASSERT_TRUE(sink.waitForFinish(first));
    const std::shared_ptr<const KeptListing> kept = store.find("h");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(store.find("unknown.host"));
    EXPECT_FALSE(store.find("refused.host"));
    std::vector<std::string> rows;
    // Only h gave rows, so all of the run's rows must equal a search of h's kept listing.
    for (const testing::SinkEvent& event : sink.events())
        if (event.kind == testing::SinkEvent::Kind::Row)
            rows.push_back(event.text + " " + std::to_string(event.size));
    EXPECT_EQ(SearchKept(*kept, "*.txt"), rows);

    // The second run is stopped inside /pub/sub: what it read is not kept.
    RunId second = 0;
    // startRun may already be listing before it returns, so second is written under this mutex and
    // the hook takes the same lock before stopping, which keeps it from stopping run 0.
    std::mutex secondMutex;
    connector.prepare = [&](testing::FakeConnection& connection) {
        connection.onEvent = [&](const std::string& event) {
            // Stopping when /pub/sub is listed cuts the walk in its middle, after other
            // directories were already read.
            if (event == "LIST /pub/sub") {
                std::lock_guard lock(secondMutex);
                engine.stopRun(second);
            }
        };
    };
    {
        std::lock_guard lock(secondMutex);
        second = engine.startRun("*", {"h"}).value();
    }
    ASSERT_TRUE(sink.waitForFinish(second));
    EXPECT_THAT(sink.outcomes(second), ElementsAre(ServerOutcome::Stopped));
    // The very same listing object is still held, so the stopped run replaced nothing.
    EXPECT_EQ(store.find("h"), kept);
}

// The JSON lines form.

KeptListing ListingWithHardNames() {
    // The second argument is what takenAt returns after reading back; the server text holds
    // credentials and a byte that is not valid UTF-8.
    KeptListing listing("u:p@h\xe9", 1714572131);
    // The path holds bytes that are not valid UTF-8 either.
    listing.beginDirectory("/pub/\xff\xfe", 1714572131);
    listing.addEntry("tab\there", 1, KeptEntryType::File);
    // Newline, carriage return, quote and backslash all need escaping in a JSON string.
    listing.addEntry("new\nline\r\"q\"\\", 2, KeptEntryType::File);
    listing.addEntry("latin1-\xe9t\xe9", 3, KeptEntryType::Link);
    listing.addEntry("utf8-\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80", 4, KeptEntryType::File);
    listing.addEntry("surrogate-bytes-\xed\xb2\x80", 5, KeptEntryType::File);
    listing.addEntry("big.iso", 5'000'000'000ull, KeptEntryType::File);
    listing.addEntry("dir", 0, KeptEntryType::Directory);
    // The explicit length 10 keeps the NUL and the bytes after it, which a plain literal would cut
    // off; the size is the largest 64-bit value.
    listing.addEntry(std::string("nul\0and\x01\x7f", 10), 18446744073709551615ull,
                     KeptEntryType::File);
    // A second directory with a later listing time, so each directory's time must survive on its
    // own.
    listing.beginDirectory("/pub/\xff\xfe/dir", 1714572199);
    listing.addEntry("inner", 9, KeptEntryType::File);
    return listing;
}

// One line per entry with server text, path, name, size, type and the directory's time, so
// comparing two results checks every field and the order.
std::vector<std::string> Describe(const KeptListing& listing) {
    std::vector<std::string> lines;
    for (const KeptDirectory& directory : listing.directories())
        for (std::size_t i = 0; i < directory.entryCount; ++i) {
            // A directory's entries lie together in entries(), starting at firstEntry.
            const KeptEntry& entry = listing.entries()[directory.firstEntry + i];
            lines.push_back(listing.serverText() + "|" + directory.path + "|" +
                            std::string(listing.name(entry)) + "|" + std::to_string(entry.size) +
                            "|" + std::to_string(static_cast<int>(entry.type)) + "|" +
                            std::to_string(directory.listedAt));
        }
    return lines;
}

bool IsValidUtf8Json(const std::string& text) {
    // JSON allows no raw byte below 0x20 inside a string, so only the newline ending each line may
    // appear.
    for (unsigned char c : text)
        if (c < 0x20 && c != '\n')
            return false;
    // Every byte 0x80 and above belongs to a valid sequence: checked by decoding.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0x41 gives 1, 0xc3 gives 2, 0xe2 gives 3, 0xf0 gives 4;
        // a continuation byte, 0xc0 or 0xc1 as lead gives 0 and fails.
        const std::size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return false;
        // Lead 0xed with a second byte of 0xa0 or more would encode a UTF-16 surrogate, which
        // UTF-8 does not allow.
        if (c == 0xed && static_cast<unsigned char>(text[i + 1]) >= 0xa0)
            return false; // an encoded surrogate
        i += length;
    }
    return true;
}

TEST(KeptListingFile, RoundTripsEveryByteOfNamesSizesTypesAndTimes) {
    const KeptListing listing = ListingWithHardNames();
    std::string text;
    // Appends to text, which starts empty, so text holds only this listing's lines.
    AppendKeptListingLines(listing, text);
    EXPECT_TRUE(IsValidUtf8Json(text)) << text;
    // Eight entries in the first directory and one in the second make nine lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9) << "one line per entry";
    // A size over 32 bits is written as a plain JSON integer.
    EXPECT_NE(text.find("\"size\":5000000000,"), std::string::npos);
    // The listing time 1714572131 is written as the UTC text TimesAreIsoUtcBothWays pairs with
    // that number.
    EXPECT_NE(text.find("\"time\":\"2024-05-01T14:02:11Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("latin1-\\udce9t\\udce9"), std::string::npos) << text;
    EXPECT_NE(text.find("utf8-\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80"), std::string::npos)
        << "valid UTF-8 is written as it is";
    EXPECT_NE(text.find("surrogate-bytes-\\udced\\udcb2\\udc80"), std::string::npos);

    // Reading back must give the same single listing with no line rejected.
    const KeptListingsRead read = ParseKeptListingLines(text);
    EXPECT_EQ(read.badLines, 0u);
    EXPECT_EQ(read.lines, 9u);
    ASSERT_EQ(read.listings.size(), 1u);
    EXPECT_EQ(Describe(*read.listings[0]), Describe(listing));
    // takenAt must survive as well, though Describe does not include it.
    EXPECT_EQ(read.listings[0]->takenAt(), 1714572131);
}

TEST(KeptListingFile, KeepsEachServerApartInTheOrderTheyFirstAppear) {
    // Keys come in any order and the time is optional; unknown fields holding numbers or null are
    // skipped, while one holding an array makes its line bad.
    const std::string text =
        R"({"server":"b","path":"/","name":"1","size":1,"type":"file","time":"2024-01-01T00:00:00Z"})"
        "\n"
        R"({"server":"a","path":"/","name":"2","size":2,"type":"file"})"
        "\n"
        R"({"type":"file","size":3,"name":"3","path":"/","server":"b","extra":[1]})"
        "\n"
        R"({"type":"file","size":4,"name":"4","path":"/","server":"b","extra":-1.5e3,"x":null})";
    const KeptListingsRead read = ParseKeptListingLines(text);
    ASSERT_EQ(read.listings.size(), 2u);
    EXPECT_EQ(read.listings[0]->serverText(), "b");
    // b keeps its first and fourth lines; the third, with the array, is dropped.
    EXPECT_EQ(read.listings[0]->entryCount(), 2u) << "an array is not read: that line is bad";
    EXPECT_EQ(read.listings[1]->serverText(), "a");
    EXPECT_EQ(read.badLines, 1u);
}

struct BrokenLine {
    const char* name;
    std::string line;
};

class KeptListingFileBroken : public ::testing::TestWithParam<BrokenLine> {};

void PrintTo(const BrokenLine& c, std::ostream* os) {
    *os << c.name;
}

// A bad line between two good ones of one server is counted once, and the server's listing is
// neither split nor ended by it.
TEST_P(KeptListingFileBroken, IsSkippedAndCountedAndTheLinesAroundItStand) {
    const std::string good1 = R"({"server":"h","path":"/","name":"a","size":1,"type":"file"})";
    const std::string good2 = R"({"server":"h","path":"/","name":"b","size":2,"type":"file"})";
    const KeptListingsRead read =
        ParseKeptListingLines(good1 + "\n" + GetParam().line + "\n" + good2 + "\n");
    EXPECT_EQ(read.badLines, 1u);
    ASSERT_EQ(read.listings.size(), 1u);
    EXPECT_EQ(read.listings[0]->entryCount(), 2u);
}

// Every field up to the name's value, so a case writes only what follows it.
const std::string kHead = R"({"server":"h","path":"/","name":)";

// Each case breaks one rule: not an object, cut short, a missing or doubled field, an unknown
// type, a size that is negative, fractional, text or 2^64 (one past the largest), a raw control
// byte, a bad escape or surrogate, a time that is not UTC text, trailing bytes, nesting, or a NUL,
// which needs the explicit length 3.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeptListingFileBroken,
    ::testing::Values(
        BrokenLine{"not_json", "hello"}, BrokenLine{"cut_short", kHead + R"("a","size":1,"ty)"},
        BrokenLine{"no_name", R"({"server":"h","path":"/","size":1,"type":"file"})"},
        BrokenLine{"unknown_type", kHead + R"("a","size":1,"type":"socket"})"},
        BrokenLine{"negative_size", kHead + R"("a","size":-1,"type":"file"})"},
        BrokenLine{"fraction_size", kHead + R"("a","size":1.5,"type":"file"})"},
        BrokenLine{"size_beyond_64_bits",
                   kHead + R"("a","size":18446744073709551616,"type":"file"})"},
        BrokenLine{"size_as_text", kHead + R"("a","size":"1","type":"file"})"},
        BrokenLine{"raw_control_byte", kHead + "\"a\x01\",\"size\":1,\"type\":\"file\"}"},
        BrokenLine{"lone_high_surrogate", kHead + R"("\ud800","size":1,"type":"file"})"},
        BrokenLine{"low_surrogate_below_bytes", kHead + R"("\udc10","size":1,"type":"file"})"},
        BrokenLine{"bad_escape", kHead + R"("\q","size":1,"type":"file"})"},
        BrokenLine{"field_twice", kHead + R"("a","name":"b","size":1,"type":"file"})"},
        BrokenLine{"bad_time", kHead + R"("a","size":1,"type":"file","time":"yesterday"})"},
        BrokenLine{"trailing_bytes", kHead + R"("a","size":1,"type":"file"} x)"},
        BrokenLine{"nested_object", kHead + R"("a","size":1,"type":"file","x":{"y":1}})"},
        BrokenLine{"array", R"([1,2,3])"}, BrokenLine{"nul", std::string("{\0}", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeptListingFile, AnOverLongLineIsSkippedWhateverThePiecesItComesIn) {
    KeptListingReadLimits limits;
    // At most 100 bytes per line; the good line fits.
    limits.maxLineBytes = 100;
    KeptListingReader reader(limits);
    const std::string good = R"({"server":"h","path":"/","name":"a","size":1,"type":"file"})";
    // The overlong line opens here with the name's quote and runs on for 1000 pieces of 64 bytes,
    // 64000 bytes in all, so no single piece is too long by itself.
    reader.feed(good + "\n" + kHead + "\"");
    for (int i = 0; i < 1000; ++i)
        reader.feed(std::string(64, 'x'));
    // Closes the overlong line and ends with a good line that has no line end.
    reader.feed("\",\"size\":1,\"type\":\"file\"}\n" + good);
    const KeptListingsRead read = reader.finish();
    EXPECT_EQ(read.badLines, 1u);
    // lines counts the two good lines, the last one taken at finish.
    EXPECT_EQ(read.lines, 2u) << "the last line needs no line end";
}

TEST(KeptListingFile, LinesBeyondTheBoundAreCountedNotRead) {
    KeptListingReadLimits limits;
    // The kept-entry bound applies while reading, so only three of the five lines can be read.
    limits.kept.maxEntries = 3;
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += R"({"server":"h","path":"/","name":"n)" + std::to_string(i) +
                R"(","size":1,"type":"file"})" + "\n";
    const KeptListingsRead read = ParseKeptListingLines(text, limits);
    EXPECT_EQ(read.lines, 3u);
    // The two lines past the bound are counted as left, not as bad.
    EXPECT_EQ(read.linesLeft, 2u);
}

struct TimeCase {
    std::int64_t seconds;
    const char* text;
};

TEST(KeptListingFile, TimesAreIsoUtcBothWays) {
    for (const TimeCase& c :
         {TimeCase{0, "1970-01-01T00:00:00Z"}, TimeCase{951782400, "2000-02-29T00:00:00Z"},
          TimeCase{1714572131, "2024-05-01T14:02:11Z"},
          TimeCase{4102444799, "2099-12-31T23:59:59Z"}, TimeCase{-86400, "1969-12-31T00:00:00Z"}}) {
        EXPECT_EQ(FormatUtcTime(c.seconds), c.text);
        // Starts at 1 so that the case for 0 seconds shows ParseUtcTime really wrote its result.
        std::int64_t back = 1;
        EXPECT_TRUE(ParseUtcTime(c.text, back)) << c.text;
        EXPECT_EQ(back, c.seconds) << c.text;
    }
    std::int64_t ignored = 0;
    // Each rejected text breaks one rule: month 13, a space instead of T, no Z, hour 24, and a
    // sign before the year.
    for (const char* bad : {"2024-13-01T00:00:00Z", "2024-05-01 14:02:11Z", "2024-05-01T14:02:11",
                            "2024-05-01T24:00:00Z", "+024-05-01T14:02:11Z"})
        EXPECT_FALSE(ParseUtcTime(bad, ignored)) << bad;
}

TEST(KeptListingFile, WritesAtOnceAndReadsBack) {
    const std::string path = ::testing::TempDir() + "kept-listing-test.jsonl";
    const KeptListing listing = ListingWithHardNames();
    const std::vector<std::shared_ptr<const KeptListing>> listings{
        std::make_shared<KeptListing>(listing)};
    // Writes the listing as a file, then reads the same file back.
    ASSERT_TRUE(WriteKeptListingFile(path, listings).ok());
    Result<KeptListingsRead> read = ReadKeptListingFile(path);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.value().listings.size(), 1u);
    EXPECT_EQ(Describe(*read.value().listings[0]), Describe(listing));
    // The file is removed; reading a path that was never written must fail.
    std::remove(path.c_str());
    EXPECT_FALSE(ReadKeptListingFile(path + ".none").ok());
}

} // namespace
} // namespace zozevor
