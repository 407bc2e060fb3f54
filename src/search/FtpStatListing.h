#pragma once
// A directory listing that came as the answer to "STAT path": ls -l lines inside a multi-line
// 211/212/213 reply on the control connection, read line by line as they arrive. No data
// connection is needed, which saves round trips on every directory.
// When the answer holds lines but not one listing line, it was no listing at all: the same
// path is then listed over a data connection instead. The owning connection's thread calls it.

#include "search/FtpClientListing.h"
#include "search/FtpControlChannel.h"

#include <memory>
#include <string>

namespace zozevor {

class FtpStatListing final : public FtpClientListing {
public:
    // The reply's first line "code-..." was read; code 0: the reply already ended (empty).
    // hideDotNames: names beginning with "." are left out, as this server's LIST does.
    FtpStatListing(FtpControlChannel& control, int code, ListingOwner* owner, std::string path,
                   bool hideDotNames);
    ~FtpStatListing() override;

    bool next(ListingEntry& entry) override;
    void close() override;
    void detach() override;

private:
    bool fallBack(ListingEntry& entry);

    FtpControlChannel* m_control;
    ListingOwner* m_owner;
    int m_code;
    bool m_hideDotNames;
    std::string m_path;
    std::string m_line;
    std::size_t m_lines = 0;  // lines inside the reply, empty ones not counted
    std::size_t m_listed = 0; // of them, lines that were listing lines
    bool m_done;
    std::unique_ptr<FtpClientListing> m_fallback;
};

// One line inside a STAT answer as a listing line: some servers indent them by one space so
// that no line can be taken for the reply's last one.
std::string_view StatListingLine(std::string_view line);

} // namespace zozevor
