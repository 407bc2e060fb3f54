#include "search/FtpDataListing.h"

#include "search/ListingParser.h"

#include <algorithm>
#include <cctype>

namespace zozevor {

namespace {

constexpr std::size_t receiveChunk = 65536;
constexpr std::size_t maxNoticeLength = 200;

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    const auto found =
        std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return found != text.end();
}

} // namespace

std::string TruncationNotice(const FtpReply& closing) {
    std::string_view text = closing.text;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
        if (!ContainsIgnoringCase(line, "truncat") && !ContainsIgnoringCase(line, "too many"))
            continue;
        if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            (line[3] == '-' || line[3] == ' '))
            line.remove_prefix(4);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        return std::string(line.substr(0, maxNoticeLength));
    }
    return {};
}

FtpDataListing::FtpDataListing(FtpControlChannel& control, DataTransfer transfer,
                               ListingFormat format, ListingOwner* owner, std::string verifyPath)
    : m_control(&control), m_owner(owner), m_data(std::move(transfer.socket)), m_format(format),
      m_verifyPath(std::move(verifyPath)), m_closingReceived(transfer.finished()) {
    if (m_closingReceived)
        m_notice = TruncationNotice(transfer.firstReply);
}

FtpDataListing::~FtpDataListing() {
    close();
}

bool FtpDataListing::next(ListingEntry& entry) {
    while (!m_done) {
        bool cut = false;
        while (m_lines.nextLine(m_line, cut)) {
            if (take(m_line, cut, entry))
                return true;
        }
        if (m_dataEnded) {
            const bool last = m_lines.takeUnterminated(m_line, cut) && take(m_line, cut, entry);
            if (!last)
                finish();
            return last;
        }
        if (!readMore())
            stop();
    }
    return false;
}

bool FtpDataListing::take(const std::string& line, bool cut, ListingEntry& entry) {
    if (cut)
        return false;
    ListingLine parsed =
        m_format == ListingFormat::Mlsd ? ParseMlsdLine(line) : ParseListLine(line);
    if (!m_verifyPath.empty())
        m_names.add(parsed);
    if (parsed.kind != ListingLine::Kind::Entry)
        return false;
    entry = std::move(parsed.entry);
    return true;
}

bool FtpDataListing::readMore() {
    if (m_control == nullptr)
        return false;
    const CancelToken& cancel = m_control->cancelToken();
    // A stop must end even a listing that never pauses.
    if (cancel.cancelled())
        return false;
    if (!m_closingReceived && m_control->hasBufferedInput())
        return takeClosingReply();
    pollfd fds[2] = {{m_data.get(), POLLIN, 0}, {m_control->fd(), POLLIN, 0}};
    const std::size_t count = m_closingReceived ? 1 : 2;
    const WaitOutcome outcome =
        WaitForEvents({fds, count}, DeadlineAfter(m_control->timeouts().dataIdle), cancel);
    if (outcome != WaitOutcome::Ready)
        return false;
    if (count == 2 && fds[1].revents != 0 && !takeClosingReply())
        return false;
    if (fds[0].revents != 0) {
        char buffer[receiveChunk];
        Result<std::size_t> received =
            ReceiveSome(m_data.get(), buffer, sizeof buffer,
                        DeadlineAfter(m_control->timeouts().dataIdle), cancel);
        if (!received) {
            // A reset data connection ends the listing; what was read so far stands.
            m_dataEnded = true;
            m_dataFailed = true;
        } else if (*received == 0) {
            m_dataEnded = true;
        } else {
            m_lines.append(std::string_view(buffer, *received));
        }
    }
    return true;
}

bool FtpDataListing::takeClosingReply() {
    Result<FtpReply> reply = m_control->readReply();
    if (!reply)
        return false;
    if (reply->preliminary())
        return true;
    m_closingReceived = true;
    m_notice = TruncationNotice(*reply);
    // An error reply ends the listing even if the server leaves the data connection open.
    if (!reply->completion()) {
        m_dataFailed = true;
        return false;
    }
    // A 226 may come before the last data: the data is still read to its end.
    return true;
}

void FtpDataListing::finish() {
    m_data.reset();
    while (m_control != nullptr && !m_closingReceived) {
        if (!takeClosingReply()) {
            m_dataFailed = true;
            break;
        }
    }
    m_done = true;
    if (!m_dataFailed && m_closingReceived && m_notice.empty() && !m_verifyPath.empty() &&
        !m_names.empty() && m_owner != nullptr)
        m_owner->dataListingCompleted(m_verifyPath, m_names);
}

void FtpDataListing::stop() {
    m_data.reset();
    if (m_control != nullptr && !m_closingReceived && !m_control->broken())
        m_control->expectTransferEnd();
    m_closingReceived = true;
    m_done = true;
}

void FtpDataListing::close() {
    if (!m_done)
        stop();
    if (m_owner != nullptr)
        m_owner->listingClosed(*this);
    m_owner = nullptr;
    m_control = nullptr;
}

void FtpDataListing::detach() {
    m_owner = nullptr;
    m_control = nullptr;
    m_data.reset();
    m_done = true;
}

} // namespace zozevor
