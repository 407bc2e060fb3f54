/*
 * Reads a directory listing from a data transfer a chunk at a time and parses a line into an entry
 * only when next() asks for one. next() drives the whole flow: it drains complete lines through
 * take(), refills from the transfer, and on the end of data or any read error calls end(), which
 * finishes or abandons the transfer exactly once. end() then folds the server's refusal, a
 * truncation remark from the closing reply and a count of over-long lines into one notice.
 * completedNames() hands out recorded names only after a successful end with no notice.
 */
#include "search/FtpDataListing.h"

#include "common/AsciiText.h"
#include "search/FtpLimits.h"
#include "search/ListingParser.h"

#include <cctype>
#include <vector>

namespace zozevor {

namespace {

constexpr std::size_t receiveChunk = 65536;
constexpr std::size_t maxNoticeLength = 200;

} // namespace

// With 1 this gives "1 line longer than 8192 bytes is left out"; with 3, "3 lines longer than 8192
// bytes are left out".
std::string OverLongLinesNotice(std::size_t lines) {
    return std::to_string(lines) + (lines == 1 ? " line" : " lines") + " longer than " +
           std::to_string(kMaxLineLength) + " bytes " + (lines == 1 ? "is" : "are") + " left out";
}

std::string TruncationNotice(const FtpReply& closing) {
    std::string_view text = closing.text;
    // Walks the reply's CRLF-joined lines and returns the first that mentions "truncat" or "too
    // many", case ignored. For example, "226 Too many entries" yields "Too many entries".
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
        if (!ContainsIgnoringCase(line, "truncat") && !ContainsIgnoringCase(line, "too many"))
            continue;
        // The code and its separator are dropped only when the line starts with a digit and has
        // '-' or ' ' at index 3, so plain text lines keep their first four characters.
        if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            (line[3] == '-' || line[3] == ' '))
            line.remove_prefix(4);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        return std::string(line.substr(0, maxNoticeLength));
    }
    return {};
}

FtpDataListing::FtpDataListing(FtpTransfer transfer, ListingFormat format, bool recordNames)
    : m_transfer(std::move(transfer)), m_format(format), m_lines(kMaxLineLength) {
    if (recordNames)
        m_names.emplace();
}

FtpDataListing::~FtpDataListing() {
    close();
}

bool FtpDataListing::next(ListingEntry& entry) {
    char buffer[receiveChunk];
    // Lines that take() rejects (cut or not an entry) do not return, so a false return always
    // means the listing is over.
    while (!m_done) {
        bool cut = false;
        while (m_lines.nextLine(m_line, cut)) {
            if (take(m_line, cut, entry))
                return true;
        }
        if (m_dataEnded) {
            // Once the data has ended, a final line without CRLF is still offered. When nothing is
            // left, end() runs and counts the listing as failed only if the data connection was
            // reset.
            const bool last = m_lines.takeUnterminated(m_line, cut) && take(m_line, cut, entry);
            if (!last)
                end(m_dataFailed);
            return last;
        }
        Result<std::size_t> received = m_transfer.read(buffer, sizeof buffer);
        if (received && *received > 0) {
            m_lines.append(std::string_view(buffer, *received));
        } else if (received) {
            m_dataEnded = true;
        } else if (received.error().code() == Error::Code::Network) {
            // A reset data connection ends the listing; what was read so far stands.
            m_dataEnded = true;
            m_dataFailed = true;
        } else {
            if (received.error().code() == Error::Code::Timeout)
                m_notice = "the server sent nothing more for " +
                           std::to_string(m_transfer.idleTimeoutSeconds()) + " s";
            // The server's refusal after its 1xx, in its own words, as end() tells it.
            if (received.error().code() == Error::Code::Refused)
                m_notice = received.error().text();
            // This branch covers every read error other than Network, not only the two that set a
            // notice.
            end(true); // stopped, silent too long, or an error reply
        }
    }
    return false;
}

bool FtpDataListing::take(const std::string& line, bool cut, ListingEntry& entry) {
    // Cut lines are counted for the notice, never parsed.
    if (cut) {
        ++m_cutLines;
        return false;
    }
    ListingLine parsed =
        m_format == ListingFormat::Mlsd ? ParseMlsdLine(line) : ParseListLine(line);
    // Every parsed line, entry or not, is recorded while recording is on.
    if (m_names)
        m_names->add(parsed);
    if (parsed.kind != ListingLine::Kind::Entry)
        return false;
    entry = std::move(parsed.entry);
    return true;
}

void FtpDataListing::end(bool failed) {
    // This guard lets end() run once even if next() is called again after the listing is over.
    if (m_done)
        return;
    m_done = true;
    if (failed) {
        m_transfer.abandon();
    } else if (const Status finished = m_transfer.finish(); finished) {
        m_complete = true;
    } else if (finished.error().code() == Error::Code::Refused) {
        // Refused after its 1xx (vsftpd's 522 for a data connection that did not resume the
        // session): what was listed is not the folder, and the server says why.
        m_notice = finished.error().text();
    }
    std::vector<std::string> remarks;
    if (!m_notice.empty())
        remarks.push_back(m_notice);
    if (m_transfer.closingReply()) {
        if (std::string cut = TruncationNotice(*m_transfer.closingReply()); !cut.empty())
            remarks.push_back(std::move(cut));
    }
    if (m_cutLines > 0)
        remarks.push_back(OverLongLinesNotice(m_cutLines));
    // m_notice is rebuilt in a fixed order (the transfer's own notice, then truncation, then the
    // over-long count), joined with "; ".
    m_notice.clear();
    for (const std::string& remark : remarks)
        m_notice += (m_notice.empty() ? "" : "; ") + remark;
}

void FtpDataListing::close() {
    // Abandoning here leaves m_complete false, so completedNames() gives nothing for a listing
    // that was closed early; the destructor relies on this.
    if (!m_done) {
        m_done = true;
        m_transfer.abandon();
    }
}

const ListingNames* FtpDataListing::completedNames() const {
    // Any notice, including a truncation remark or cut lines, withholds the names, because the
    // listing may then be incomplete.
    if (!m_complete || !m_notice.empty() || !m_names)
        return nullptr;
    return &*m_names;
}

} // namespace zozevor
