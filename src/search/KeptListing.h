#pragma once
// What a search read of each server, kept after it so that another pattern can be applied
// without walking again: for every directory listed, its path, when it was listed, and its
// entries in listing order. Only a walk that ran to its end is kept; all kept listings
// together are bounded, and a listing beyond the bound is simply not kept.

#include "search/ListingEntry.h"
#include "search/SearchOptions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zozevor {

enum class KeptEntryType : std::uint8_t { File, Directory, Link };

// A link is never entered, so it is a link whatever else the listing says of it.
inline KeptEntryType KeptTypeOf(const ListingEntry& entry) {
    if (entry.isLink)
        return KeptEntryType::Link;
    return entry.isDirectory ? KeptEntryType::Directory : KeptEntryType::File;
}

struct KeptEntry {
    std::uint64_t size = 0;
    std::size_t nameOffset = 0; // into the listing's name bytes
    std::uint32_t nameLength = 0;
    KeptEntryType type = KeptEntryType::File;
};

struct KeptDirectory {
    std::string path;          // as the walk named it: the locations of its matches use it
    std::int64_t listedAt = 0; // seconds since 1970-01-01 UTC
    std::size_t firstEntry = 0;
    std::size_t entryCount = 0;
};

// One server's listing: directories in the order they were listed, which for a walk is
// depth first. Names are the server's bytes, unchanged. Not thread-safe while being built;
// once kept it is never changed, so any thread may search it.
class KeptListing {
public:
    explicit KeptListing(std::string serverText, std::int64_t takenAt = 0)
        : m_serverText(std::move(serverText)), m_takenAt(takenAt) {}

    const std::string& serverText() const { return m_serverText; }
    // When the walk began (seconds since 1970-01-01 UTC): the time the user is told.
    std::int64_t takenAt() const { return m_takenAt; }

    // The entries added next belong to this directory, up to the next call.
    void beginDirectory(std::string path, std::int64_t listedAt);
    // Ignored before the first beginDirectory.
    void addEntry(std::string_view name, std::uint64_t size, KeptEntryType type);

    const std::vector<KeptDirectory>& directories() const { return m_directories; }
    const std::vector<KeptEntry>& entries() const { return m_entries; }
    std::string_view name(const KeptEntry& entry) const {
        return std::string_view(m_names).substr(entry.nameOffset, entry.nameLength);
    }
    std::size_t entryCount() const { return m_entries.size(); }
    // The bytes of names and directory paths held.
    std::size_t byteCount() const { return m_names.size() + m_pathBytes; }
    // Gives back memory reserved beyond what is held.
    void shrink();

private:
    std::string m_serverText;
    std::int64_t m_takenAt = 0;
    std::vector<KeptDirectory> m_directories;
    std::vector<KeptEntry> m_entries;
    std::string m_names;
    std::size_t m_pathBytes = 0;
};

// Applies the pattern to a kept listing as the walk applies it to the server: the same rows,
// in the same order, with the same locations. A directory is entered where the walk enters
// one (a directory that is not a link, whose name neither begins with "." nor holds "/"), if
// its listing is kept and it lies no deeper than maxDepth below a start; every other entry
// whose name holds no "/" is matched with MatchWildcard. Directories that no kept directory
// leads to are starts of their own, in the order they were kept (several walks of one server
// in one file). When a path was listed more than once, each descent takes the next listing of
// it. Returns the number of rows.
using KeptRowFunction = std::function<void(const std::string& location, std::uint64_t size)>;
std::size_t SearchKeptListing(const KeptListing& listing, std::string_view pattern,
                              const KeptRowFunction& row,
                              std::size_t maxDepth = WalkLimits{}.maxDepth);

struct KeptListingLimits {
    std::size_t maxEntries = 2'000'000;            // over all servers' kept listings
    std::size_t maxBytes = std::size_t{256} << 20; // of their names and paths
};

// The kept listings of the servers, by server entry; any thread. A search keeps each server's
// listing only when it ran to its end, replacing the one kept before for that entry; one that
// was stopped or failed leaves the earlier one in place.
class KeptListings {
public:
    class Recorder;

    explicit KeptListings(KeptListingLimits limits = {}) : m_limits(limits) {}
    KeptListings(const KeptListings&) = delete;
    KeptListings& operator=(const KeptListings&) = delete;

    const KeptListingLimits& limits() const { return m_limits; }
    // Null when the entry has no kept listing.
    std::shared_ptr<const KeptListing> find(const std::string& entry) const;
    std::size_t entryCount() const;
    void clear();

    // A recorder for a walk of entry that begins now; it holds on to this store.
    std::unique_ptr<Recorder> startRecording(const std::string& entry,
                                             const std::string& serverText);

private:
    friend class Recorder;
    bool reserve(const std::string& entry, std::size_t entries, std::size_t bytes);
    void release(std::size_t entries, std::size_t bytes);
    void keep(const std::string& entry, std::shared_ptr<const KeptListing> listing,
              std::size_t reservedEntries, std::size_t reservedBytes);

    const KeptListingLimits m_limits;
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const KeptListing>> m_listings;
    std::size_t m_keptEntries = 0;
    std::size_t m_keptBytes = 0;
    std::size_t m_reservedEntries = 0; // by recorders still at work
    std::size_t m_reservedBytes = 0;
};

// Takes down what one walk reads, on the walk's thread. Memory is reserved from the store in
// steps; when the store's bound would be passed the recording is dropped and ends.
class KeptListings::Recorder {
public:
    Recorder(KeptListings& store, std::string entry, std::string serverText);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A directory's listing was opened; its entries follow.
    void listedDirectory();
    // Returns false the one time the bound is reached (the listing is then dropped).
    bool listedEntry(const std::string& path, const ListingEntry& entry);
    bool dropped() const { return m_dropped; }
    // The walk ran to its end: the listing replaces the entry's earlier one. Nothing when
    // dropped.
    void keep();

private:
    KeptListings& m_store;
    std::string m_entry;
    std::unique_ptr<KeptListing> m_listing;
    bool m_directoryPending = false;
    bool m_dropped = false;
    std::size_t m_reservedEntries = 0;
    std::size_t m_reservedBytes = 0;
};

// The line that says a listing was not kept.
std::string ListingNotKeptMessage(const std::string& serverText, const KeptListingLimits& limits);

} // namespace zozevor
