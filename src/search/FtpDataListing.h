#pragma once
// A directory listing (MLSD or LIST) read from a data connection as it arrives: entries are
// parsed on demand, nothing holds the whole listing, and over-long lines are skipped rather
// than kept. The thread that owns the connection calls it.

#include "search/FtpClientListing.h"
#include "search/FtpControlChannel.h"
#include "search/FtpDataConnector.h"
#include "search/LineSplitter.h"
#include "search/ListingNames.h"

#include <string>

namespace zozevor {

enum class ListingFormat { Mlsd, List };

class FtpDataListing final : public FtpClientListing {
public:
    // Longest listing line read; longer ones are skipped (no file name is that long).
    static constexpr std::size_t maxLine = 8192;

    // verifyPath: when not empty, the delivered entries are recorded and handed to the owner
    // with this path once the listing ended successfully.
    FtpDataListing(FtpControlChannel& control, DataTransfer transfer, ListingFormat format,
                   ListingOwner* owner, std::string verifyPath);
    ~FtpDataListing() override;

    bool next(ListingEntry& entry) override;
    void close() override;
    std::string notice() const override { return m_notice; }
    void detach() override;

private:
    bool take(const std::string& line, bool cut, ListingEntry& entry);
    bool readMore();
    bool takeClosingReply();
    void finish();
    void stop();

    FtpControlChannel* m_control;
    ListingOwner* m_owner;
    SocketFd m_data;
    ListingFormat m_format;
    std::string m_verifyPath;
    ListingNames m_names;
    LineSplitter m_lines{maxLine};
    std::string m_line;
    bool m_closingReceived;
    bool m_dataEnded = false;
    bool m_dataFailed = false;
    bool m_done = false;
    std::string m_notice;
};

// A closing reply that says the server cut the listing short ("226-Output truncated to 2000
// matches"): its words, for a line in the Messages pane; else empty.
std::string TruncationNotice(const FtpReply& closing);

} // namespace zozevor
