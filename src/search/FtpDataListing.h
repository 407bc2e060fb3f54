#pragma once
// A directory listing (MLSD or LIST) read from a data transfer as it arrives: entries are
// parsed on demand, nothing holds the whole listing, and over-long lines are skipped rather
// than kept. It only reads; the connection that opened it decides what follows from it.
// The thread that owns the connection calls it.

#include "search/FtpClientListing.h"
#include "search/FtpTransfer.h"
#include "search/LineSplitter.h"
#include "search/ListingNames.h"

#include <optional>
#include <string>

namespace zozevor {

enum class ListingFormat { Mlsd, List };

class FtpDataListing final : public FtpClientListing {
public:
    // recordNames: every entry read is also recorded, for completedNames().
    FtpDataListing(FtpTransfer transfer, ListingFormat format, bool recordNames);
    ~FtpDataListing() override;

    bool next(ListingEntry& entry) override;
    void close() override;
    std::string notice() const override { return m_notice; }
    bool ended() const override { return m_done; }

    // The recorded names, when the listing was read to its successful end and the server did
    // not say it cut it short; else nothing.
    const ListingNames* completedNames() const;

private:
    bool take(const std::string& line, bool cut, ListingEntry& entry);
    void end(bool failed);

    FtpTransfer m_transfer;
    ListingFormat m_format;
    std::optional<ListingNames> m_names;
    LineSplitter m_lines;
    std::string m_line;
    bool m_dataEnded = false;
    bool m_dataFailed = false;
    bool m_done = false;
    bool m_complete = false;
    std::size_t m_cutLines = 0;
    std::string m_notice;
};

// For listings that held lines too long to read as entries.
std::string OverLongLinesNotice(std::size_t lines);

// A closing reply that says the server cut the listing short ("226-Output truncated to 2000
// matches"): its words, for a line in the Messages pane; else empty.
std::string TruncationNotice(const FtpReply& closing);

} // namespace zozevor
