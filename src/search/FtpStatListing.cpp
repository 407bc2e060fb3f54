#include "search/FtpStatListing.h"

#include "search/ListingParser.h"

namespace zozevor {

std::string_view StatListingLine(std::string_view line) {
    if (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    return line;
}

FtpStatListing::FtpStatListing(FtpControlChannel& control, int code, ListingOwner* owner,
                               std::string path, bool hideDotNames)
    : m_control(&control), m_owner(owner), m_code(code), m_hideDotNames(hideDotNames),
      m_path(std::move(path)), m_done(code == 0) {}

FtpStatListing::~FtpStatListing() {
    close();
}

bool FtpStatListing::next(ListingEntry& entry) {
    if (m_fallback)
        return m_fallback->next(entry);
    while (!m_done && m_control != nullptr) {
        if (m_control->cancelToken().cancelled()) {
            close();
            return false;
        }
        bool cut = false;
        if (!m_control->readLine(m_line, cut, DeadlineAfter(m_control->timeouts().dataIdle))) {
            m_done = true;
            return false;
        }
        if (!cut && ClosesReply(m_line, m_code)) {
            m_done = true;
            return m_lines > 0 && m_listed == 0 && fallBack(entry);
        }
        if (m_line.empty())
            continue;
        ++m_lines;
        if (cut)
            continue;
        ListingLine parsed = ParseListLine(StatListingLine(m_line));
        if (parsed.kind == ListingLine::Kind::Unparsable)
            continue;
        ++m_listed;
        const bool hidden = m_hideDotNames && parsed.entry.name.starts_with('.');
        if (parsed.kind == ListingLine::Kind::Entry && !hidden) {
            entry = std::move(parsed.entry);
            return true;
        }
    }
    return false;
}

bool FtpStatListing::fallBack(ListingEntry& entry) {
    if (m_owner == nullptr)
        return false;
    Result<std::unique_ptr<FtpClientListing>> listing = m_owner->openDataListing(m_path);
    if (!listing)
        return false;
    m_fallback = std::move(*listing);
    return m_fallback->next(entry);
}

void FtpStatListing::close() {
    if (m_fallback)
        m_fallback->close();
    if (!m_done && m_control != nullptr)
        m_control->expectRestOfReply(m_code);
    m_done = true;
    if (m_owner != nullptr)
        m_owner->listingClosed(*this);
    m_owner = nullptr;
    m_control = nullptr;
}

void FtpStatListing::detach() {
    if (m_fallback)
        m_fallback->detach();
    m_owner = nullptr;
    m_control = nullptr;
    m_done = true;
}

} // namespace zozevor
