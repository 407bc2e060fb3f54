#include "search/DirectoryWalk.h"

#include "search/MatchWildcard.h"

#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zozevor {

namespace {

class Walk {
public:
    Walk(FtpConnection& connection, const std::string& serverText, const std::string& pattern,
         const CancelToken& cancel, WalkSink& sink, const WalkOptions& options)
        : m_connection(connection), m_serverText(serverText), m_pattern(pattern), m_cancel(cancel),
          m_sink(sink), m_options(options) {}

    // One directory: its listing read to the end (or to a stop), closed, then its
    // subdirectories in listing order, each one's whole subtree before the next.
    void walkDirectory(const std::string& path, const std::string& listingPath, std::size_t depth) {
        Result<std::unique_ptr<FtpListing>> opened = m_connection.openListing(listingPath);
        if (!opened)
            return;
        FtpListing& listing = *opened.value();

        std::vector<std::string> subdirectories;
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
            if (depth >= m_options.maxDepth) {
                noteDepthBound();
                continue;
            }
            if (subdirectories.size() >= m_options.maxSubdirectories) {
                if (!tooManyDirectories)
                    m_sink.appendMessage("Listing of " + path + " on server " + m_serverText +
                                         " holds more than " +
                                         std::to_string(m_options.maxSubdirectories) +
                                         " directories; the rest are not searched.");
                tooManyDirectories = true;
                continue;
            }
            if (!entry.uniqueId.empty() && !m_enteredIds.insert(entry.uniqueId).second)
                continue; // reached before under another name: a link back into the tree
            subdirectories.push_back(ChildPath(path, entry.name));
        }
        const std::string notice = ended ? listing.notice() : std::string();
        // Closed before descending: one listing open on the connection at a time.
        listing.close();
        opened.value().reset();
        if (!notice.empty())
            m_sink.appendMessage("Listing of " + path + " on server " + m_serverText +
                                 " is incomplete: " + notice);

        for (const std::string& child : subdirectories) {
            if (m_cancel.cancelled())
                return;
            walkDirectory(child, child, depth + 1);
        }
    }

private:
    // Names beginning with "." are reported like files and never entered: that keeps the
    // walk out of "." and "..", and out of hidden folders. A link is never entered either.
    static bool isDirectoryToEnter(const ListingEntry& entry) {
        return entry.isDirectory && !entry.isLink && !entry.name.empty() &&
               entry.name.front() != '.';
    }

    void noteDepthBound() {
        if (m_depthBoundNoted)
            return;
        m_depthBoundNoted = true;
        m_sink.appendMessage("Directories more than " + std::to_string(m_options.maxDepth) +
                             " levels below the start on server " + m_serverText +
                             " are not searched.");
    }

    FtpConnection& m_connection;
    const std::string& m_serverText;
    const std::string& m_pattern;
    const CancelToken& m_cancel;
    WalkSink& m_sink;
    const WalkOptions& m_options;
    std::unordered_set<std::string> m_enteredIds;
    bool m_depthBoundNoted = false;
};

} // namespace

void WalkStartDirectory(FtpConnection& connection, const std::string& serverText,
                        const std::string& pattern, const CancelToken& cancel, WalkSink& sink,
                        const WalkOptions& options) {
    if (cancel.cancelled())
        return;
    // The server is asked for the start directory's name before its listing is opened, so
    // only one listing is ever open. Without an answer there is no name to build locations
    // on; the root is the one directory we can name for sure, so that is what is listed and
    // named (listing the current directory under the name "/" would give wrong locations).
    Result<std::string> reported = connection.currentDirectory();
    const bool known = reported.ok() && !reported.value().empty();
    const std::string path = known ? reported.value() : std::string("/");
    // A path reported without a leading "/" may be relative to the current directory, so
    // listing it by that name could list a different directory: list the current one instead.
    const std::string listingPath = !known || path.front() == '/' ? path : std::string();
    Walk(connection, serverText, pattern, cancel, sink, options)
        .walkDirectory(path, listingPath, 0);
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
