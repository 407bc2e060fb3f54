#include "search/FtpStatListing.h"

#include "search/ListingNames.h"

namespace zozevor {

std::string_view StatListingLine(std::string_view line) {
    if (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    return line;
}

bool IsStatListingCode(int code) {
    return code == 211 || code == 212 || code == 213;
}

Result<std::unique_ptr<FtpStatListing>> FtpStatListing::open(FtpControlChannel& control,
                                                             const std::string& path,
                                                             bool hideDotNames,
                                                             ListingNames* record) {
    if (Status settled = control.settle(); !settled)
        return settled.error();
    if (Status sent = control.send("STAT", path); !sent)
        return sent.error();
    std::string line;
    bool cut = false;
    if (Status read = control.readLine(line, cut, DeadlineAfter(control.timeouts().reply)); !read)
        return read.error();
    const int code = LeadingReplyCode(line);
    if (code == 0) {
        control.markBroken();
        return Error::protocol(line);
    }
    const bool multiLine = line.size() > 3 && line[3] == '-';
    if (!IsStatListingCode(code)) {
        // Not a listing (550: not allowed, perhaps): the data connection has to do.
        if (multiLine) {
            control.expectRestOfReply(code);
            if (Status settled = control.settle(); !settled)
                return settled.error();
        }
        return std::unique_ptr<FtpStatListing>();
    }
    std::unique_ptr<FtpStatListing> listing(
        new FtpStatListing(control, multiLine ? code : 0, hideDotNames, record));
    if (!multiLine)
        return listing; // an empty answer: an empty directory
    listing->m_pending = listing->readListingLine();
    if (!listing->m_pending && listing->m_lines > 0) {
        if (control.broken())
            return Error::network();
        return std::unique_ptr<FtpStatListing>();
    }
    return listing;
}

FtpStatListing::FtpStatListing(FtpControlChannel& control, int code, bool hideDotNames,
                               ListingNames* record)
    : m_control(&control), m_code(code), m_hideDotNames(hideDotNames), m_record(record),
      m_done(code == 0) {}

FtpStatListing::~FtpStatListing() {
    close();
}

std::optional<ListingLine> FtpStatListing::readListingLine() {
    while (!m_done) {
        // A stop must end even an answer that never pauses.
        if (m_control->cancelToken().cancelled()) {
            close();
            break;
        }
        bool cut = false;
        if (!m_control->readLine(m_line, cut, DeadlineAfter(m_control->timeouts().dataIdle))) {
            m_done = true;
            break;
        }
        if (!cut && ClosesReply(m_line, m_code)) {
            m_done = true;
            break;
        }
        if (m_line.empty())
            continue;
        ++m_lines;
        if (cut)
            continue;
        ListingLine parsed = ParseListLine(StatListingLine(m_line));
        if (parsed.kind == ListingLine::Kind::Unparsable)
            continue;
        if (m_record != nullptr)
            m_record->add(parsed);
        return parsed;
    }
    return std::nullopt;
}

bool FtpStatListing::deliver(ListingLine& line, ListingEntry& entry) {
    const bool hidden = m_hideDotNames && line.entry.name.starts_with('.');
    if (line.kind != ListingLine::Kind::Entry || hidden)
        return false;
    entry = std::move(line.entry);
    return true;
}

bool FtpStatListing::next(ListingEntry& entry) {
    if (m_pending) {
        ListingLine first = std::move(*m_pending);
        m_pending.reset();
        if (deliver(first, entry))
            return true;
    }
    while (std::optional<ListingLine> line = readListingLine()) {
        if (deliver(*line, entry))
            return true;
    }
    return false;
}

void FtpStatListing::close() {
    if (!m_done)
        m_control->expectRestOfReply(m_code);
    m_done = true;
}

} // namespace zozevor
