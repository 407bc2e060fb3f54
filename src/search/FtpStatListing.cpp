/*
 * Reads STAT answers on the control connection as directory listings and checks that the dialogue
 * stayed in step. open() settles the channel, sends STAT with a NOOP sentinel and reads the
 * answer; send() and read() split that work for batches sent ahead with other sentinels. read()
 * consumes the whole multi-line answer and parses its lines into bounded entries. It then checks
 * the sentinel's replies before it hands out an FtpStatListing. After a slip, ResynchroniseControl
 * drains stray input and checks that a NOOP's reply comes back alone.
 */
#include "search/FtpStatListing.h"

#include "search/FtpDataListing.h"
#include "search/ListingNames.h"
#include "search/ListingParser.h"

#include <algorithm>
#include <chrono>

namespace zozevor {

namespace {

// How long the server must stay silent before an out-of-step dialogue counts as drained.
constexpr std::chrono::milliseconds kQuietForResync{300};

// A nonzero leading code followed by the line's end, a space or a dash counts as a reply line, as
// in "226 Done" or "250-".
bool LooksLikeReplyLine(std::string_view line) {
    return LeadingReplyCode(line) != 0 && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
}

// The sentinel's replies must come right after the answer, as they were given; a NOOP's
// reply alone must, and nothing after it. NOOP succeeds with 200 only; any other reply here
// is one a name forged, and the NOOP's own may still be on its way, too late to be seen as
// input after it.
Result<bool> SentinelInStep(FtpControlChannel& control, const FtpStatListing::Sentinel& sentinel) {
    // The default sentinel is one NOOP: its reply must be 200 and no input may be waiting right
    // after it, else a forged line has shifted the dialogue.
    if (sentinel.commands.empty()) {
        Result<FtpReply> reply = control.readReply();
        if (!reply)
            return reply.error();
        if (reply->code != 200)
            return false;
        Result<bool> more = control.inputWaiting();
        if (!more)
            return more.error();
        return !*more;
    }
    bool inStep = true;
    // Every expected reply is read, even after a mismatch, so all of the sentinel's replies are
    // consumed before the verdict.
    for (const std::string& expected : sentinel.replies) {
        Result<FtpReply> reply = control.readReply();
        if (!reply)
            return reply.error();
        inStep = inStep && reply->text == expected;
    }
    return inStep;
}

} // namespace

std::string_view StatListingLine(std::string_view line) {
    // Drops at most one leading space: " drwxr-xr-x a" becomes "drwxr-xr-x a", and a line that
    // starts with two spaces keeps one.
    if (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    return line;
}

bool IsStatListingCode(int code) {
    return code == 211 || code == 212 || code == 213;
}

Result<FtpStatListing::Opened> FtpStatListing::open(FtpControlChannel& control,
                                                    const std::string& path, bool hideDotNames,
                                                    ListingNames* record) {
    if (Status settled = control.settle(); !settled)
        return settled.error();
    // A default Sentinel means NOOP; passing it to read() makes this answer the last of its batch.
    const Sentinel noop;
    if (Status sent = send(control, std::span(&path, 1), noop); !sent)
        return sent.error();
    return read(control, hideDotNames, record, &noop);
}

Status FtpStatListing::send(FtpControlChannel& control, std::span<const std::string> paths,
                            const Sentinel& sentinel, bool withId) {
    std::vector<FtpCommand> commands;
    for (const std::string& path : paths) {
        if (withId)
            commands.push_back({"MLST", path});
        commands.push_back({"STAT", path});
    }
    if (sentinel.commands.empty())
        commands.push_back({"NOOP", {}});
    for (const std::string& command : sentinel.commands) {
        const std::size_t space = command.find(' ');
        commands.push_back({std::string_view(command).substr(0, space),
                            space == std::string::npos
                                ? std::string_view()
                                : std::string_view(command).substr(space + 1)});
    }
    return control.send(commands);
}

Result<FtpStatListing::Opened> FtpStatListing::read(FtpControlChannel& control, bool hideDotNames,
                                                    ListingNames* record,
                                                    const Sentinel* sentinel) {
    std::string line;
    bool cut = false;
    if (Status read = control.readLine(line, cut, DeadlineAfter(control.timeouts().reply)); !read)
        return read.error();
    const int code = LeadingReplyCode(line);
    Opened opened;
    // With a NOOP sentinel a line without a code is a protocol error and the connection is marked
    // broken; with no sentinel or a batch sentinel it is taken as a slip from an earlier answer in
    // the batch.
    if (code == 0) {
        // Asked ahead: the answer before may have ended early, on a line a name forged.
        if (sentinel == nullptr || !sentinel->commands.empty()) {
            opened.answer = Answer::OutOfStep;
            return opened;
        }
        control.markBroken();
        return Error::protocol(line);
    }
    // A single-line reply skips the loop: with a listing code it yields an empty listing, with any
    // other code NoListing, and in either case OutOfStep if the sentinel fails.
    const bool multiLine = line.size() > 3 && line[3] == '-';

    std::vector<ListingEntry> entries;
    std::size_t nameBytes = 0;
    std::size_t lines = 0;  // lines inside the answer, empty ones not counted
    std::size_t listed = 0; // of them, listing lines
    std::size_t cutLines = 0;
    bool tooLarge = false;
    bool outOfStep = false;
    while (multiLine) {
        // The first line waits up to the reply timeout; each later line waits up to dataIdle.
        if (Status read = control.readLine(line, cut, DeadlineAfter(control.timeouts().dataIdle));
            !read)
            return read.error();
        // A cut line never closes the reply, even when its kept head looks like "NNN ".
        if (!cut && ClosesReply(line, code))
            break;
        if (line.empty())
            continue;
        ++lines;
        // Cut lines are counted but never parsed; their number becomes the listing's notice.
        if (cut) {
            ++cutLines;
            continue;
        }
        // A reply line inside the answer can only come from a name that carries one.
        if (LooksLikeReplyLine(line)) {
            outOfStep = true;
            continue;
        }
        // With a code that carries no listing, the lines are still read to the end so that the
        // sentinel follows.
        if (!IsStatListingCode(code))
            continue;
        ListingLine parsed = ParseListLine(StatListingLine(line));
        if (parsed.kind == ListingLine::Kind::Unparsable)
            continue;
        ++listed;
        if (record != nullptr)
            record->add(parsed);
        // Once the answer is too large, lines are still parsed so that record sees all of them,
        // but entries stay empty.
        if (parsed.kind != ListingLine::Kind::Entry || tooLarge)
            continue;
        if (hideDotNames && parsed.entry.name.starts_with('.'))
            continue;
        // Unique ids count toward the bound as well. The 100,001st entry, or more than 16 MiB of
        // bytes, drops the list and the answer becomes NoListing.
        nameBytes += parsed.entry.name.size() + parsed.entry.uniqueId.size();
        if (entries.size() >= maxEntries || nameBytes > maxNameBytes) {
            tooLarge = true;
            entries.clear();
            entries.shrink_to_fit();
            continue;
        }
        entries.push_back(std::move(parsed.entry));
    }

    // With no sentinel the answer counts as in step here; the batch's sentinel judges it later.
    Result<bool> inStep = sentinel != nullptr ? SentinelInStep(control, *sentinel) : true;
    if (!inStep)
        return inStep.error();
    if (outOfStep || !*inStep) {
        opened.answer = Answer::OutOfStep;
        return opened;
    }
    // Lines, but not one listing line: the server's status, which must not pass for an empty
    // directory.
    if (!IsStatListingCode(code) || tooLarge || (lines > 0 && listed == 0))
        return opened;
    opened.answer = Answer::Listing;
    opened.listing.reset(new FtpStatListing(
        std::move(entries), cutLines > 0 ? OverLongLinesNotice(cutLines) : std::string(),
        nameBytes));
    return opened;
}

// After the last entry is handed out, the vector's memory is freed and m_next goes back to 0, so
// ended() stays true.
bool FtpStatListing::next(ListingEntry& entry) {
    if (m_next >= m_entries.size())
        return false;
    entry = std::move(m_entries[m_next++]);
    if (m_next == m_entries.size()) {
        m_entries.clear();
        m_entries.shrink_to_fit();
        m_next = 0;
    }
    return true;
}

Status ResynchroniseControl(FtpControlChannel& control) {
    const Deadline giveUp = DeadlineAfter(control.timeouts().reply);
    std::string line;
    bool cut = false;
    for (;;) {
        Result<bool> waiting =
            control.inputWaiting(std::min(DeadlineAfter(kQuietForResync), giveUp));
        if (!waiting)
            return waiting.error();
        if (!*waiting)
            break;
        // Input kept arriving until the deadline, so the server never fell quiet.
        if (Clock::now() >= giveUp) {
            control.markBroken();
            return Error::timeout();
        }
        if (Status read = control.readLine(line, cut, giveUp); !read)
            return read;
    }
    // The NOOP is sent only after the quiet spell, so its 200 must be the one reply that comes
    // back.
    if (Status sent = control.send("NOOP"); !sent)
        return sent;
    Result<bool> inStep = SentinelInStep(control, FtpStatListing::Sentinel{});
    if (!inStep)
        return inStep.error();
    if (!*inStep) {
        control.markBroken();
        return Error::protocol();
    }
    return Status::success();
}

} // namespace zozevor
