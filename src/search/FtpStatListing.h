#pragma once
// A directory listing that came as the answer to "STAT path": ls -l lines inside a multi-line
// 211/212/213 reply on the control connection, read line by line as they arrive. No data
// connection is needed, which saves round trips on every directory. It only reads; the
// connection that opened it decides what follows from it. The owning connection's thread
// calls it.

#include "search/FtpClientListing.h"
#include "search/FtpControlChannel.h"
#include "search/ListingParser.h"

#include <memory>
#include <optional>
#include <string>

namespace zozevor {

class ListingNames;

class FtpStatListing final : public FtpClientListing {
public:
    // Sends "STAT path" and reads its answer up to the first listing line, so that whether
    // it is a listing at all is known before any entry is handed out. Gives no listing (null)
    // when the answer is not one: another code, or lines of which none is a listing line (the
    // server's status); the control connection is then in step again and the directory is to
    // be listed over a data connection. hideDotNames: names beginning with "." are left out,
    // as this server's LIST does. record: when given, every listing line read is recorded
    // there too, the entries for "." and ".." and hidden names included.
    static Result<std::unique_ptr<FtpStatListing>> open(FtpControlChannel& control,
                                                        const std::string& path, bool hideDotNames,
                                                        ListingNames* record = nullptr);
    ~FtpStatListing() override;

    bool next(ListingEntry& entry) override;
    void close() override;
    bool ended() const override { return m_done && !m_pending; }

private:
    FtpStatListing(FtpControlChannel& control, int code, bool hideDotNames, ListingNames* record);
    // The next listing line of the answer; nothing at its end or on a failure.
    std::optional<ListingLine> readListingLine();
    bool deliver(ListingLine& line, ListingEntry& entry);

    FtpControlChannel* m_control;
    int m_code;
    bool m_hideDotNames;
    ListingNames* m_record;
    std::string m_line;
    std::size_t m_lines = 0; // lines inside the answer, empty ones not counted
    std::optional<ListingLine> m_pending;
    bool m_done;
};

// One line inside a STAT answer as a listing line: some servers indent them by one space so
// that no line can be taken for the reply's last one.
std::string_view StatListingLine(std::string_view line);

// Replies to STAT that carry a listing.
bool IsStatListingCode(int code);

} // namespace zozevor
