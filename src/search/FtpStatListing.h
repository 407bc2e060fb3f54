#pragma once
// A directory listing that came as the answer to "STAT path": ls -l lines inside a multi-line
// 211/212/213 reply on the control connection. No data connection is needed, which saves
// round trips on every directory. The whole answer is read before any entry is handed out
// (bounded), because only its end shows whether it can be trusted: a file name that holds
// CR LF and reply lines can end the answer early and make the rest look like the answer to
// the next command. So a NOOP goes out with every STAT, and its reply must follow the answer's
// last line with nothing in between and nothing after it. The owning connection's thread
// calls it; it only reads, and the connection decides what follows from it.

#include "search/FtpClientListing.h"
#include "search/FtpControlChannel.h"
#include "search/ListingEntry.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zozevor {

class ListingNames;

class FtpStatListing final : public FtpClientListing {
public:
    // Most entries, and most bytes of names, one answer is held with; a larger directory is
    // listed over a data connection, which needs no holding.
    static constexpr std::size_t maxEntries = 100'000;
    static constexpr std::size_t maxNameBytes = 16u << 20;

    enum class Answer {
        Listing,   // listing() holds the directory
        NoListing, // another code, the server's status, or too large: list it over data
        OutOfStep, // the dialogue is out of step: a name forged reply lines; trust STAT no more
    };
    struct Opened {
        Answer answer = Answer::NoListing;
        std::unique_ptr<FtpStatListing> listing; // with Answer::Listing
    };

    // What goes out right after a STAT to mark where its answer ends: commands whose replies
    // must follow the answer's last line, exactly as given (empty: NOOP, any success reply,
    // and nothing may follow it).
    struct Sentinel {
        std::vector<std::string> commands;
        std::vector<std::string> replies;
    };

    // Sends "STAT path" and "NOOP" and reads both answers. hideDotNames: names beginning with
    // "." are left out, as this server's LIST does. record: when given, every listing line of
    // the answer is recorded there too, "." and ".." and hidden names included. Fails when the
    // connection failed, was stopped or timed out.
    static Result<Opened> open(FtpControlChannel& control, const std::string& path,
                               bool hideDotNames, ListingNames* record = nullptr);
    // The two halves of open(), for answers that are asked for ahead of time: the STATs of
    // paths and one sentinel after the last go out together, and answers are read in the
    // order they were asked for. withId: "MLST path" goes before each STAT, for the
    // directory's unique id.
    static Status send(FtpControlChannel& control, std::span<const std::string> paths,
                       const Sentinel& sentinel, bool withId = false);
    // sentinel: what follows this answer; nullptr when more answers of its batch follow. A
    // name can then end an answer early and make the rest of it pass for the next answer: the
    // count of answers before the batch's sentinel shows it, so nothing of a batch may be
    // used before that sentinel was read in step. An answer that does not begin as a reply
    // is such a slip too.
    static Result<Opened> read(FtpControlChannel& control, bool hideDotNames, ListingNames* record,
                               const Sentinel* sentinel);
    // How many bytes of entries it holds, for bounds on answers read ahead.
    std::size_t heldBytes() const { return m_heldBytes; }
    // The entries not yet handed out.
    const std::vector<ListingEntry>& entries() const { return m_entries; }

    bool next(ListingEntry& entry) override;
    void close() override { m_next = m_entries.size(); }
    bool ended() const override { return m_next >= m_entries.size(); }
    std::string notice() const override { return m_notice; }
    std::string directoryId() const override { return m_directoryId; }
    void setDirectoryId(std::string id) { m_directoryId = std::move(id); }

private:
    FtpStatListing(std::vector<ListingEntry> entries, std::string notice, std::size_t heldBytes)
        : m_entries(std::move(entries)), m_notice(std::move(notice)), m_heldBytes(heldBytes) {}

    std::vector<ListingEntry> m_entries;
    std::string m_notice;
    std::string m_directoryId;
    std::size_t m_heldBytes;
    std::size_t m_next = 0;
};

// One line inside a STAT answer as a listing line: some servers indent them by one space so
// that no line can be taken for the reply's last one.
std::string_view StatListingLine(std::string_view line);

// Replies to STAT that carry a listing.
bool IsStatListingCode(int code);

// After an answer was found out of step: reads whatever the server still sends until it has
// been quiet for a moment, then asks NOOP and checks that its reply alone comes back. Fails,
// and marks the connection broken, when the dialogue cannot be brought back in step.
Status ResynchroniseControl(FtpControlChannel& control);

} // namespace zozevor
