#include "search/DirectoryWalk.h"

#include "search/MatchWildcard.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace zozevor {

namespace {

// A failure that says nothing about the connection itself: the directory is skipped.
bool SkipsOnlyTheDirectory(const Error& error) {
    return error.code() == Error::Code::Refused || error.code() == Error::Code::Invalid;
}

class Walk {
public:
    Walk(FtpConnection& connection, const std::string& serverText, const std::string& pattern,
         const CancelToken& cancel, WalkSink& sink, const WalkLimits& limits)
        : m_connection(connection), m_serverText(serverText), m_pattern(pattern), m_cancel(cancel),
          m_sink(sink), m_limits(limits) {}

    // One directory: its listing read to the end (or to a stop), closed, then its
    // subdirectories in listing order, each one's whole subtree before the next.
    void walkDirectory(const std::string& path, const std::string& listingPath, std::size_t depth) {
        Result<std::unique_ptr<FtpListing>> opened = m_connection.openListing(listingPath);
        if (!opened) {
            if (opened.error().code() == Error::Code::Cancelled || m_cancel.cancelled())
                m_outcome.end = WalkOutcome::End::Stopped;
            else if (!SkipsOnlyTheDirectory(opened.error()))
                m_outcome = WalkOutcome{WalkOutcome::End::ConnectionLost, path};
            return;
        }
        FtpListing& listing = *opened.value();
        m_sink.listedDirectory();

        struct Subdirectory {
            std::string path;
            std::string uniqueId;
        };
        std::vector<Subdirectory> subdirectories;
        bool tooManyDirectories = false;
        bool ended = false;
        ListingEntry entry;
        for (bool first = true;; first = false) {
            if (!first && m_cancel.cancelled())
                break;
            if (!listing.next(entry)) {
                ended = true;
                break;
            }
            if (!isDirectoryToEnter(entry)) {
                if (MatchWildcard(entry.name, m_pattern) && !m_cancel.cancelled())
                    m_sink.addResultRow(BuildLocation(m_serverText, path, entry.name), entry.size);
                continue;
            }
            if (depth >= m_limits.maxDepth) {
                noteDepthBound();
                continue;
            }
            if (subdirectories.size() >= m_limits.maxSubdirectories) {
                if (!tooManyDirectories)
                    m_sink.appendMessage("Listing of " + path + " on server " + m_serverText +
                                         " holds more than " +
                                         std::to_string(m_limits.maxSubdirectories) +
                                         " directories; the rest are not searched.");
                tooManyDirectories = true;
                continue;
            }
            // A link back up the tree would be walked forever; another name for a directory
            // elsewhere is walked like any other, as its files are found under that name too.
            if (isAncestor(entry.uniqueId))
                continue;
            subdirectories.push_back({ChildPath(path, entry.name), std::move(entry.uniqueId)});
        }
        const std::string notice = ended ? listing.notice() : std::string();
        // Closed before descending: one listing open on the connection at a time.
        listing.close();
        opened.value().reset();
        if (!notice.empty())
            m_sink.appendMessage("Listing of " + path + " on server " + m_serverText +
                                 " is incomplete: " + notice);

        for (const Subdirectory& child : subdirectories) {
            if (m_cancel.cancelled()) {
                m_outcome.end = WalkOutcome::End::Stopped;
                return;
            }
            m_ancestorIds.push_back(child.uniqueId);
            walkDirectory(child.path, child.path, depth + 1);
            m_ancestorIds.pop_back();
            if (m_outcome.end != WalkOutcome::End::Completed)
                return;
        }
    }

    WalkOutcome outcome() const {
        if (m_outcome.end == WalkOutcome::End::Completed && m_cancel.cancelled())
            return WalkOutcome{WalkOutcome::End::Stopped, {}};
        return m_outcome;
    }

private:
    // Names beginning with "." are reported like files and never entered: that keeps the
    // walk out of "." and "..", and out of hidden folders. A link is never entered either.
    static bool isDirectoryToEnter(const ListingEntry& entry) {
        return entry.isDirectory && !entry.isLink && !entry.name.empty() &&
               entry.name.front() != '.';
    }

    bool isAncestor(const std::string& uniqueId) const {
        return !uniqueId.empty() && std::find(m_ancestorIds.begin(), m_ancestorIds.end(),
                                              uniqueId) != m_ancestorIds.end();
    }

    void noteDepthBound() {
        if (m_depthBoundNoted)
            return;
        m_depthBoundNoted = true;
        m_sink.appendMessage("Directories more than " + std::to_string(m_limits.maxDepth) +
                             " levels below the start on server " + m_serverText +
                             " are not searched.");
    }

    FtpConnection& m_connection;
    const std::string& m_serverText;
    const std::string& m_pattern;
    const CancelToken& m_cancel;
    WalkSink& m_sink;
    const WalkLimits& m_limits;
    std::vector<std::string> m_ancestorIds; // of the directories entered on the way down
    bool m_depthBoundNoted = false;
    WalkOutcome m_outcome;
};

} // namespace

WalkOutcome WalkStartDirectory(FtpConnection& connection, const std::string& serverText,
                               const std::string& pattern, const CancelToken& cancel,
                               WalkSink& sink, const WalkLimits& limits) {
    if (cancel.cancelled())
        return WalkOutcome{WalkOutcome::End::Stopped, {}};
    // The server is asked for the start directory's name before its listing is opened, so
    // only one listing is ever open. Without an answer there is no name to build locations
    // on; the root is the one directory we can name for sure, so that is what is listed and
    // named (listing the current directory under the name "/" would give wrong locations).
    Result<std::string> reported = connection.currentDirectory();
    if (!reported) {
        const Error& error = reported.error();
        if (error.code() == Error::Code::Cancelled || cancel.cancelled())
            return WalkOutcome{WalkOutcome::End::Stopped, {}};
        if (!SkipsOnlyTheDirectory(error) && error.code() != Error::Code::Protocol)
            return WalkOutcome{WalkOutcome::End::ConnectionLost, {}};
    }
    const bool known = reported.ok() && !reported.value().empty();
    const std::string path = known ? reported.value() : std::string("/");
    // A path reported without a leading "/" may be relative to the current directory, so
    // listing it by that name could list a different directory: list the current one instead.
    const std::string listingPath = !known || path.front() == '/' ? path : std::string();
    Walk walk(connection, serverText, pattern, cancel, sink, limits);
    walk.walkDirectory(path, listingPath, 0);
    return walk.outcome();
}

std::string BuildLocation(const std::string& serverText, const std::string& directoryPath,
                          const std::string& name) {
    std::string location = serverText;
    if (directoryPath.empty() || directoryPath.front() != '/')
        location += '/';
    location += directoryPath;
    if (directoryPath != "/")
        location += '/';
    location += name;
    return location;
}

std::string ChildPath(const std::string& parentPath, const std::string& name) {
    if (parentPath == "/")
        return "/" + name;
    return parentPath + "/" + name;
}

} // namespace zozevor
