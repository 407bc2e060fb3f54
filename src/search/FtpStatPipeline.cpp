#include "search/FtpStatPipeline.h"

#include "search/FtpClient.h"
#include "search/ListingParser.h"

#include <algorithm>
#include <chrono>

namespace zozevor {

namespace {

constexpr std::size_t kMaxCommandsInFlight = 64;
constexpr std::size_t kMaxBytesInFlight = 4096;
constexpr std::size_t kMaxHeldBytes = 32u << 20;
constexpr int kSentinelCommands = 3;
constexpr std::size_t kSentinelBytes = kSentinelCommands * 8;
constexpr std::size_t kMaxBatch = 16;
// Folders foreseen from answers read ahead and not yet asked for; the walk's own word goes on
// beyond it.
constexpr std::size_t kMaxForeseen = 100'000;
// A server that takes longer than this to begin an answer while others wait behind it may be
// choking on them: from then on one command at a time.
constexpr std::chrono::milliseconds kSlowAnswer{2000};

// The directory's id from MLST's reply: "250-..." then one line of facts, indented by a space.
std::string DirectoryId(const FtpReply& reply) {
    if (!reply.completion())
        return {};
    std::string_view text = reply.text;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.starts_with(' '))
            return MlstUniqueId(line.substr(1));
        start = end + 2;
    }
    return {};
}

} // namespace

FtpStatPipeline::FtpStatPipeline(FtpControlChannel& control, bool hideDotNames, std::string typeA,
                                 std::string typeI, bool askIds)
    : m_control(control), m_hideDotNames(hideDotNames),
      m_askIds(askIds), m_typeReply{std::move(typeA), std::move(typeI)},
      m_random(std::random_device{}()) {}

void FtpStatPipeline::expect(const std::vector<std::string>& paths) {
    if (m_outOfStep)
        return;
    for (const std::string& path : paths)
        if (m_known.insert(path).second)
            m_expected.push_back(path);
    // A failure here shows again where the answer is taken.
    static_cast<void>(topUp());
    static_cast<void>(readOwed(true));
}

std::size_t FtpStatPipeline::commandBytes(const std::string& path) const {
    return (m_askIds ? 2 : 1) * (path.size() + 7);
}

Status FtpStatPipeline::ask(std::vector<std::string> paths) {
    FtpStatListing::Sentinel sentinel;
    bool ascii = m_typeAscii;
    for (int i = 0; i < kSentinelCommands; ++i) {
        ascii = (m_random() & 1) != 0;
        sentinel.commands.push_back(ascii ? "TYPE A" : "TYPE I");
        sentinel.replies.push_back(m_typeReply[ascii ? 0 : 1]);
    }
    if (Status sent = FtpStatListing::send(m_control, paths, sentinel, m_askIds); !sent)
        return sent;
    m_typeAscii = ascii;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Asked asked;
        asked.withId = m_askIds;
        asked.bytes = commandBytes(paths[i]);
        asked.path = std::move(paths[i]);
        if (i + 1 == paths.size()) {
            asked.closesBatch = true;
            asked.sentinel = std::move(sentinel);
            asked.bytes += kSentinelBytes;
        }
        m_bytesInFlight += asked.bytes;
        m_asked.push_back(std::move(asked));
    }
    return Status::success();
}

Status FtpStatPipeline::topUp() {
    while (!m_draining && !m_oneAtATime && !m_expected.empty() && m_asked.size() < m_window &&
           m_heldBytes < kMaxHeldBytes) {
        // Every batch costs a sentinel: while answers are on their way, wait for room for a
        // fuller one, unless all that is expected fits now.
        const std::size_t room = m_window - m_asked.size();
        const std::size_t fuller = std::min({kMaxBatch, m_window / 2, m_expected.size()});
        if (!m_asked.empty() && room < fuller)
            break;
        std::vector<std::string> batch;
        std::size_t bytes = kSentinelBytes;
        while (!m_expected.empty() && batch.size() < std::min(room, kMaxBatch)) {
            const std::size_t more = commandBytes(m_expected.front());
            if ((!m_asked.empty() || !batch.empty()) &&
                m_bytesInFlight + bytes + more > kMaxBytesInFlight)
                break;
            bytes += more;
            batch.push_back(std::move(m_expected.front()));
            m_expected.pop_front();
        }
        if (batch.empty())
            break;
        if (Status asked = ask(std::move(batch)); !asked)
            return asked;
    }
    return Status::success();
}

Result<bool> FtpStatPipeline::readOldest() {
    Asked asked = std::move(m_asked.front());
    m_asked.pop_front();
    m_bytesInFlight -= asked.bytes;
    if (!m_oneAtATime && !m_asked.empty()) {
        Result<bool> arriving = m_control.inputWaiting(DeadlineAfter(kSlowAnswer));
        if (!arriving)
            return arriving.error();
        if (!*arriving)
            m_oneAtATime = true; // topUp() asks no more ahead
    }
    std::string directoryId;
    if (asked.withId) {
        Result<FtpReply> mlst = m_control.readReply();
        if (!mlst)
            return mlst.error();
        directoryId = DirectoryId(*mlst);
    }
    Result<FtpStatListing::Opened> answer = FtpStatListing::read(
        m_control, m_hideDotNames, nullptr, asked.closesBatch ? &asked.sentinel : nullptr);
    if (!answer)
        return answer.error();
    if (answer->answer == FtpStatListing::Answer::OutOfStep) {
        m_outOfStep = true;
        m_read.clear();
        m_unverified.clear();
        m_heldBytes = 0;
        return false;
    }
    if (answer->listing)
        answer->listing->setDirectoryId(std::move(directoryId));
    const std::size_t bytes = answer->listing ? answer->listing->heldBytes() : 0;
    // Beyond the bound an answer read ahead is let go; it is asked for again when wanted.
    const bool wanted = m_wanted != nullptr && *m_wanted == asked.path;
    if (wanted || m_heldBytes + bytes <= kMaxHeldBytes) {
        m_heldBytes += bytes;
        m_unverified.push_back({asked.path, std::move(*answer)});
    }
    if (asked.closesBatch) {
        // The batch's sentinel came in step: its answers are the server's own.
        for (Unverified& verified : m_unverified)
            keepVerified(std::move(verified));
        m_unverified.clear();
    }
    // Each answer frees room in flight and may name folders: both go out now, not when the
    // walk next asks, so the server always has work while we wait.
    if (Status more = topUp(); !more)
        return more.error();
    return true;
}

void FtpStatPipeline::keepVerified(Unverified read) {
    // Answers came back in step: more may be in flight at once.
    m_window = std::min(kMaxCommandsInFlight, m_window * 2);
    if (read.answer.listing)
        expectFoldersOf(read.path, *read.answer.listing);
    m_read[read.path] = std::move(read.answer);
}

Status FtpStatPipeline::readOwed(bool onlyArrived) {
    while (!m_asked.empty() && !m_outOfStep) {
        if (onlyArrived) {
            Result<bool> waiting = m_control.inputWaiting();
            if (!waiting)
                return waiting.error();
            if (!*waiting)
                break;
        }
        Result<bool> inStep = readOldest();
        if (!inStep)
            return inStep.error();
        if (!*inStep)
            break;
    }
    return Status::success();
}

void FtpStatPipeline::expectFoldersOf(const std::string& path, const FtpStatListing& listing) {
    for (const ListingEntry& entry : listing.entries()) {
        if (m_expected.size() >= kMaxForeseen)
            return;
        if (!IsDirectoryToEnter(entry))
            continue;
        std::string child = path == "/" ? "/" + entry.name : path + "/" + entry.name;
        if (IsStatPath(child) && m_known.insert(child).second)
            m_expected.push_back(std::move(child));
    }
}

Result<FtpStatListing::Opened> FtpStatPipeline::take(const std::string& path) {
    // The wanted answer is kept beyond the bound on answers held: letting it go would only
    // ask for it again, and again.
    struct Wanted {
        const std::string*& wanted;
        ~Wanted() { wanted = nullptr; }
    } wanted{m_wanted};
    m_wanted = &path;
    FtpStatListing::Opened slipped;
    slipped.answer = FtpStatListing::Answer::OutOfStep;
    if (m_outOfStep)
        return slipped;
    // Answers already here name the folders to ask for next; the walk's own may be among them.
    if (Status arrived = readOwed(true); !arrived)
        return arrived.error();
    if (m_outOfStep)
        return slipped;
    for (;;) {
        if (const auto found = m_read.find(path); found != m_read.end()) {
            FtpStatListing::Opened answer = std::move(found->second);
            m_read.erase(found);
            m_known.erase(path);
            if (answer.listing)
                m_heldBytes -= std::min(m_heldBytes, answer.listing->heldBytes());
            if (Status more = topUp(); !more)
                return more.error();
            return answer;
        }
        const bool owed = std::any_of(m_asked.begin(), m_asked.end(),
                                      [&](const Asked& asked) { return asked.path == path; }) ||
                          std::any_of(m_unverified.begin(), m_unverified.end(),
                                      [&](const Unverified& read) { return read.path == path; });
        if (!owed) {
            // One at a time: what is still on its way comes first.
            if (m_oneAtATime) {
                if (Status drained = readOwed(false); !drained)
                    return drained.error();
                if (m_outOfStep)
                    return slipped;
            }
            const auto waiting = std::find(m_expected.begin(), m_expected.end(), path);
            if (waiting != m_expected.end())
                m_expected.erase(waiting);
            if (Status asked = ask({path}); !asked)
                return asked.error();
        }
        Result<bool> inStep = readOldest();
        if (!inStep)
            return inStep.error();
        if (!*inStep)
            return slipped;
    }
}

Status FtpStatPipeline::drain() {
    // Another command is to go out: nothing more may be asked before it.
    m_draining = true;
    struct Done {
        bool& draining;
        ~Done() { draining = false; }
    } done{m_draining};
    return readOwed(false);
}

} // namespace zozevor
