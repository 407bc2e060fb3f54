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
         const CancelToken& cancel, WalkSink& sink, const WalkLimits& limits,
         const std::function<FtpConnection*()>& reconnect)
        : m_connection(&connection), m_serverText(serverText), m_pattern(pattern), m_cancel(cancel),
          m_sink(sink), m_limits(limits), m_reconnect(reconnect) {}

    // One directory: its listing read to the end (or to a stop), closed, then its
    // subdirectories in listing order, each one's whole subtree before the next.
    void walkDirectory(const std::string& path, const std::string& listingPath, std::size_t depth) {
        Result<std::unique_ptr<FtpListing>> opened = m_connection->openListing(listingPath);
        if (!opened && reconnected(opened.error()))
            opened = m_connection->openListing(listingPath);
        if (!opened) {
            if (opened.error().code() == Error::Code::Cancelled || m_cancel.cancelled())
                m_outcome.end = WalkOutcome::End::Stopped;
            else if (!SkipsOnlyTheDirectory(opened.error()))
                m_outcome = WalkOutcome{WalkOutcome::End::ConnectionLost, path};
            return;
        }
        FtpListing& listing = *opened.value();
        // Entered without an id (a listing over the control connection gives none), it may
        // have come with the listing: a link back up is then left out, as an id in its
        // parent's listing would have left it out.
        if (depth > 0 && m_ancestorIds.back().empty()) {
            std::string id = listing.directoryId();
            if (id.size() <= m_limits.maxUniqueIdLength && isAncestor(id)) {
                listing.close();
                return;
            }
            if (id.size() <= m_limits.maxUniqueIdLength)
                m_ancestorIds.back() = std::move(id);
        }
        m_sink.listedDirectory();

        struct Subdirectory {
            std::string path;
            std::string uniqueId;
        };
        std::vector<Subdirectory> subdirectories;
        std::size_t heldPathBytes = 0;
        bool ended = false;
        ListingEntry entry;
        for (bool first = true;; first = false) {
            if (!first && m_cancel.cancelled())
                break;
            if (!listing.next(entry)) {
                ended = true;
                break;
            }
            m_sink.listedEntry(path, entry);
            // A name that is a path would lead the walk out of its tree, or around it again.
            if (entry.name.find('/') != std::string::npos)
                continue;
            if (!IsDirectoryToEnter(entry)) {
                if (MatchWildcard(entry.name, m_pattern) && !m_cancel.cancelled())
                    m_sink.addResultRow(BuildLocation(m_serverText, path, entry.name), entry.size);
                continue;
            }
            if (depth >= m_limits.maxDepth) {
                noteDepthBound();
                continue;
            }
            // Its buffer goes too: clear() would keep it, and it would wait with the directory.
            if (entry.uniqueId.size() > m_limits.maxUniqueIdLength)
                std::string().swap(entry.uniqueId);
            // A link back up the tree would be walked forever; another name for a directory
            // elsewhere is walked like any other, as its files are found under that name too.
            if (isAncestor(entry.uniqueId))
                continue;
            std::string childPath = ChildPath(path, entry.name);
            const std::size_t bytes = childPath.size() + entry.uniqueId.size();
            if (m_pendingDirectories >= m_limits.maxPendingDirectories ||
                m_pendingPathBytes + bytes > m_limits.maxPendingPathBytes) {
                notePendingBound(path);
                continue;
            }
            ++m_pendingDirectories;
            m_pendingPathBytes += bytes;
            heldPathBytes += bytes;
            subdirectories.push_back({std::move(childPath), std::move(entry.uniqueId)});
        }
        const std::string notice = ended ? listing.notice() : std::string();
        // Closed before descending: one listing open on the connection at a time.
        listing.close();
        opened.value().reset();
        m_sink.searchedDirectory();
        if (!notice.empty())
            m_sink.appendMessage("Listing of " + path + " on server " + m_serverText +
                                 " is incomplete: " + notice);

        // The queue's share of the walk's bounds is given back as its directories are done.
        struct Release {
            Walk& walk;
            std::size_t directories;
            std::size_t bytes;
            ~Release() {
                walk.m_pendingDirectories -= directories;
                walk.m_pendingPathBytes -= bytes;
            }
        } release{*this, subdirectories.size(), heldPathBytes};
        if (!subdirectories.empty() && !m_cancel.cancelled()) {
            std::vector<std::string> paths;
            paths.reserve(subdirectories.size());
            for (const Subdirectory& child : subdirectories)
                paths.push_back(child.path);
            m_connection->willList(paths);
        }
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
    // A server may break off under listings asked ahead: once, the walk goes on over a new
    // connection that asks one at a time. What the walk found so far stands: every answer it
    // took was whole.
    bool reconnected(const Error& error) {
        if (m_reconnected || !m_reconnect || error.code() == Error::Code::Cancelled ||
            m_cancel.cancelled() || SkipsOnlyTheDirectory(error) || !m_connection->listedAhead())
            return false;
        m_reconnected = true;
        FtpConnection* fresh = m_reconnect();
        if (fresh == nullptr)
            return false;
        m_connection = fresh;
        return true;
    }

    bool isAncestor(const std::string& uniqueId) const {
        return !uniqueId.empty() && std::find(m_ancestorIds.begin(), m_ancestorIds.end(),
                                              uniqueId) != m_ancestorIds.end();
    }

    void notePendingBound(const std::string& path) {
        if (m_pendingBoundNoted)
            return;
        m_pendingBoundNoted = true;
        m_sink.appendMessage("Listing of " + path + " on server " + m_serverText +
                             " makes more directories wait than can be held; those beyond " +
                             std::to_string(m_limits.maxPendingDirectories) + " directories (or " +
                             std::to_string(m_limits.maxPendingPathBytes >> 20) +
                             " MB of their names) are not searched.");
    }

    void noteDepthBound() {
        if (m_depthBoundNoted)
            return;
        m_depthBoundNoted = true;
        m_sink.appendMessage("Directories more than " + std::to_string(m_limits.maxDepth) +
                             " levels below the start on server " + m_serverText +
                             " are not searched.");
    }

    FtpConnection* m_connection;
    const std::string& m_serverText;
    const std::string& m_pattern;
    const CancelToken& m_cancel;
    WalkSink& m_sink;
    const WalkLimits& m_limits;
    const std::function<FtpConnection*()>& m_reconnect;
    bool m_reconnected = false;
    std::vector<std::string> m_ancestorIds; // of the directories entered on the way down
    std::size_t m_pendingDirectories = 0;   // waiting to be entered, at every level
    std::size_t m_pendingPathBytes = 0;
    bool m_depthBoundNoted = false;
    bool m_pendingBoundNoted = false;
    WalkOutcome m_outcome;
};

} // namespace

WalkOutcome WalkStartDirectory(FtpConnection& connection, const std::string& serverText,
                               const std::string& pattern, const CancelToken& cancel,
                               WalkSink& sink, const WalkLimits& limits,
                               const std::string& startDirectory,
                               const std::function<FtpConnection*()>& reconnect) {
    if (cancel.cancelled())
        return WalkOutcome{WalkOutcome::End::Stopped, {}};
    // The server is asked for the start directory's name before its listing is opened, so
    // only one listing is ever open. Without an answer the folder the entry named is the
    // start, by that name; without one either, the root is the one directory we can name for
    // sure, so that is what is listed and named (listing the current directory under the name
    // "/" would give wrong locations).
    Result<std::string> reported = connection.currentDirectory();
    if (!reported) {
        const Error& error = reported.error();
        if (error.code() == Error::Code::Cancelled || cancel.cancelled())
            return WalkOutcome{WalkOutcome::End::Stopped, {}};
        if (!SkipsOnlyTheDirectory(error) && error.code() != Error::Code::Protocol)
            return WalkOutcome{WalkOutcome::End::ConnectionLost, {}};
    }
    const bool known = reported.ok() && !reported.value().empty();
    const bool named = !startDirectory.empty() && startDirectory.front() == '/';
    const std::string path = known ? reported.value() : named ? startDirectory : std::string("/");
    // A path reported without a leading "/" may be relative to the current directory, so
    // listing it by that name could list a different directory: list the current one instead.
    const std::string listingPath = !known || path.front() == '/' ? path : std::string();
    Walk walk(connection, serverText, pattern, cancel, sink, limits, reconnect);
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
