/*
 * Stores directory listings in compact form and searches them again without the server. A
 * KeptListing packs every entry's name into one string, and each directory owns a contiguous run
 * of entries. A Recorder grows a listing during a walk, reserving room from the shared
 * KeptListings bound in steps, and keep hands the listing over, replacing the entry's earlier one.
 * The store's mutex guards the map and the counts; kept listings are shared as const, so
 * SearchKeptListing reads them without it and rebuilds the tree from the paths to report matching
 * names.
 */
#include "search/KeptListing.h"

#include "search/DirectoryWalk.h"
#include "search/MatchWildcard.h"

#include <chrono>
#include <limits>
#include <unordered_map>
#include <utility>

namespace zozevor {

namespace {

// Recorders take from the store's bound in steps, so the lock is rare.
constexpr std::size_t kReserveEntries = 4096;
// 1 << 20 is 1 MB. A need larger than a step is reserved whole, as listedEntry does.
constexpr std::size_t kReserveBytes = std::size_t{1} << 20;

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool IsEntered(const KeptEntry& entry, std::string_view name) {
    // Only such directories are descended into by the search; dot-names and names with a slash
    // stay rows of their parent.
    return entry.type == KeptEntryType::Directory && !name.empty() && name.front() != '.' &&
           name.find('/') == std::string_view::npos;
}

} // namespace

void KeptListing::beginDirectory(std::string path, std::int64_t listedAt) {
    m_pathBytes += path.size();
    // The new directory's entries start at the current end of m_entries. addEntry always appends
    // to the last directory, so each directory's entries stay contiguous.
    m_directories.push_back(KeptDirectory{std::move(path), listedAt, m_entries.size(), 0});
}

void KeptListing::addEntry(std::string_view name, std::uint64_t size, KeptEntryType type) {
    // Entries before any directory, and names too long for the 32-bit length field, are dropped
    // silently.
    if (m_directories.empty() || name.size() > std::numeric_limits<std::uint32_t>::max())
        return;
    m_entries.push_back(
        KeptEntry{size, m_names.size(), static_cast<std::uint32_t>(name.size()), type});
    m_names.append(name);
    ++m_directories.back().entryCount;
}

void KeptListing::shrink() {
    m_directories.shrink_to_fit();
    m_entries.shrink_to_fit();
    m_names.shrink_to_fit();
}

std::size_t SearchKeptListing(const KeptListing& listing, std::string_view pattern,
                              const KeptRowFunction& row, std::size_t maxDepth) {
    const std::vector<KeptDirectory>& directories = listing.directories();
    const std::vector<KeptEntry>& entries = listing.entries();
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    // The listings of each path in the order they were kept: the walk lists a path again
    // only when a directory holds two entries of one name, and then in that order.
    std::unordered_map<std::string_view, std::size_t> firstUnused;
    firstUnused.reserve(directories.size());
    // Example: kept paths a, b, a give firstUnused {a: 0, b: 1} and nextSamePath[0] = 2, so the
    // second listing of a is used when a is reached a second time.
    std::vector<std::size_t> nextSamePath(directories.size(), kNone);
    {
        std::unordered_map<std::string_view, std::size_t> last;
        last.reserve(directories.size());
        for (std::size_t i = 0; i < directories.size(); ++i) {
            const std::string_view path = directories[i].path;
            const auto [at, added] = last.try_emplace(path, i);
            if (added)
                firstUnused.emplace(path, i);
            else
                nextSamePath[std::exchange(at->second, i)] = i;
        }
    }
    // A directory that another kept directory leads to is searched from there, or not at all
    // when it lies beyond the depth bound; every other one is a start.
    std::vector<bool> ledTo(directories.size(), false);
    // Every listing of a child path is marked, not only the first, since take may hand any of them
    // to a parent.
    for (const KeptDirectory& directory : directories)
        for (std::size_t i = 0; i < directory.entryCount; ++i) {
            const KeptEntry& entry = entries[directory.firstEntry + i];
            const std::string_view name = listing.name(entry);
            if (!IsEntered(entry, name))
                continue;
            const auto at = firstUnused.find(ChildPath(directory.path, std::string(name)));
            if (at != firstUnused.end())
                for (std::size_t index = at->second; index != kNone; index = nextSamePath[index])
                    ledTo[index] = true;
        }
    std::vector<bool> used(directories.size(), false);
    // Hands out the oldest unused listing of path and moves firstUnused past it. Once all are
    // used, the path maps to kNone and later calls return kNone at once.
    auto take = [&](const std::string& path) -> std::size_t {
        const auto at = firstUnused.find(path);
        if (at == firstUnused.end())
            return kNone;
        std::size_t index = at->second;
        while (index != kNone && used[index])
            index = nextSamePath[index];
        if (index == kNone) {
            at->second = kNone;
            return kNone;
        }
        at->second = nextSamePath[index];
        return index;
    };

    std::size_t rows = 0;
    const std::string& serverText = listing.serverText();
    // Entered directories are not rows here: their matches come from their own listing.
    auto reportMatches = [&](const KeptDirectory& directory) {
        for (std::size_t i = 0; i < directory.entryCount; ++i) {
            const KeptEntry& entry = entries[directory.firstEntry + i];
            const std::string_view name = listing.name(entry);
            if (name.find('/') != std::string_view::npos || IsEntered(entry, name))
                continue;
            if (MatchWildcard(name, pattern)) {
                ++rows;
                row(BuildLocation(serverText, directory.path, std::string(name)), entry.size);
            }
        }
    };

    struct Frame {
        std::size_t directory;
        std::size_t depth;
        std::size_t nextEntry;
    };
    // An explicit stack, so a deep tree does not deepen the call stack. Matches come out parent
    // before children, in each listing's entry order.
    std::vector<Frame> stack;
    for (std::size_t start = 0; start < directories.size(); ++start) {
        if (used[start] || ledTo[start])
            continue;
        used[start] = true;
        reportMatches(directories[start]);
        stack.push_back(Frame{start, 0, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const KeptDirectory& directory = directories[frame.directory];
            if (frame.nextEntry == directory.entryCount) {
                stack.pop_back();
                continue;
            }
            const KeptEntry& entry = entries[directory.firstEntry + frame.nextEntry++];
            const std::string_view name = listing.name(entry);
            // Depth counts from 0 at the start listing: with maxDepth 1 a start's subdirectories
            // are searched but not theirs, and 0 searches the starts alone.
            if (!IsEntered(entry, name) || frame.depth >= maxDepth)
                continue;
            // A child with no unused listing left is skipped, and its name is not reported either,
            // since reportMatches passes over entered directories.
            const std::size_t child = take(ChildPath(directory.path, std::string(name)));
            if (child == kNone)
                continue;
            used[child] = true;
            const std::size_t depth = frame.depth + 1;
            reportMatches(directories[child]);
            stack.push_back(Frame{child, depth, 0}); // frame is not used after this
        }
    }
    return rows;
}

std::shared_ptr<const KeptListing> KeptListings::find(const std::string& entry) const {
    std::lock_guard lock(m_mutex);
    const auto at = m_listings.find(entry);
    return at == m_listings.end() ? nullptr : at->second;
}

std::size_t KeptListings::entryCount() const {
    std::lock_guard lock(m_mutex);
    return m_keptEntries;
}

void KeptListings::clear() {
    // Declared before the lock, so the old listings are freed after the mutex is released.
    // Reservations of recorders still running are left as they are.
    std::map<std::string, std::shared_ptr<const KeptListing>> gone;
    std::lock_guard lock(m_mutex);
    gone.swap(m_listings);
    m_keptEntries = 0;
    m_keptBytes = 0;
}

std::unique_ptr<KeptListings::Recorder>
KeptListings::startRecording(const std::string& entry, const std::string& serverText) {
    return std::make_unique<Recorder>(*this, entry, serverText);
}

bool KeptListings::reserve(const std::string& entry, std::size_t entries, std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    // The entry's own earlier listing is replaced when this one is kept, so it does not count.
    std::size_t keptEntries = m_keptEntries;
    std::size_t keptBytes = m_keptBytes;
    // Example: 10,000 entries kept, 3,000 of them this entry's, with a bound of 12,000: 5,000 more
    // still fit, less what others have reserved.
    if (const auto at = m_listings.find(entry); at != m_listings.end()) {
        keptEntries -= at->second->entryCount();
        keptBytes -= at->second->byteCount();
    }
    if (keptEntries + m_reservedEntries + entries > m_limits.maxEntries ||
        keptBytes + m_reservedBytes + bytes > m_limits.maxBytes)
        return false;
    m_reservedEntries += entries;
    m_reservedBytes += bytes;
    return true;
}

void KeptListings::release(std::size_t entries, std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_reservedEntries -= entries;
    m_reservedBytes -= bytes;
}

void KeptListings::keep(const std::string& entry, std::shared_ptr<const KeptListing> listing,
                        std::size_t reservedEntries, std::size_t reservedBytes) {
    // Declared before the lock, so the replaced listing is freed only after unlock.
    std::shared_ptr<const KeptListing> replaced;
    std::lock_guard lock(m_mutex);
    // The recorder's reservation turns into kept counts, and the old listing's counts give way to
    // the new one's. listing must not be null.
    m_reservedEntries -= reservedEntries;
    m_reservedBytes -= reservedBytes;
    std::shared_ptr<const KeptListing>& slot = m_listings[entry];
    if (slot) {
        m_keptEntries -= slot->entryCount();
        m_keptBytes -= slot->byteCount();
    }
    m_keptEntries += listing->entryCount();
    m_keptBytes += listing->byteCount();
    replaced = std::exchange(slot, std::move(listing));
}

KeptListings::Recorder::Recorder(KeptListings& store, std::string entry, std::string serverText)
    : m_store(store), m_entry(std::move(entry)),
      m_listing(std::make_unique<KeptListing>(std::move(serverText), NowSeconds())) {}

KeptListings::Recorder::~Recorder() {
    // A recorder destroyed without keep returns whatever it still reserves.
    if (m_reservedEntries != 0 || m_reservedBytes != 0)
        m_store.release(m_reservedEntries, m_reservedBytes);
}

void KeptListings::Recorder::listedDirectory() {
    // The directory is only begun with its first entry, so a directory listed with no entries
    // leaves nothing kept.
    m_directoryPending = true;
}

bool KeptListings::Recorder::listedEntry(const std::string& path, const ListingEntry& entry) {
    if (m_dropped)
        return true;
    // The path counts toward the bytes only when this entry begins its directory.
    const std::size_t pathBytes = m_directoryPending ? path.size() : 0;
    const std::size_t entries = m_listing->entryCount() + 1;
    const std::size_t bytes = m_listing->byteCount() + entry.name.size() + pathBytes;
    // Example: with 4,096 entries reserved and 4,096 recorded, the next entry needs 1 more and
    // reserves a step of 4,096. When the store cannot give a step, exactly the missing amount is
    // tried; when even that fails, the whole listing is dropped.
    while (entries > m_reservedEntries || bytes > m_reservedBytes) {
        const std::size_t needEntries =
            entries > m_reservedEntries ? entries - m_reservedEntries : 0;
        const std::size_t needBytes = bytes > m_reservedBytes ? bytes - m_reservedBytes : 0;
        std::size_t moreEntries = needEntries > 0 ? std::max(kReserveEntries, needEntries) : 0;
        std::size_t moreBytes = needBytes > 0 ? std::max(kReserveBytes, needBytes) : 0;
        // Near the bound a step may not fit where the one entry still does.
        if (!m_store.reserve(m_entry, moreEntries, moreBytes)) {
            moreEntries = needEntries;
            moreBytes = needBytes;
        } else {
            m_reservedEntries += moreEntries;
            m_reservedBytes += moreBytes;
            continue;
        }
        if (!m_store.reserve(m_entry, moreEntries, moreBytes)) {
            // The listing is discarded whole and its reservation returned. false comes back only
            // this once; later entries return true without being recorded.
            m_dropped = true;
            m_listing.reset();
            m_store.release(m_reservedEntries, m_reservedBytes);
            m_reservedEntries = 0;
            m_reservedBytes = 0;
            return false;
        }
        m_reservedEntries += moreEntries;
        m_reservedBytes += moreBytes;
    }
    if (m_directoryPending) {
        m_listing->beginDirectory(path, NowSeconds());
        m_directoryPending = false;
    }
    m_listing->addEntry(entry.name, entry.size, KeptTypeOf(entry));
    return true;
}

void KeptListings::Recorder::keep() {
    // Nothing happens for a dropped listing, or on a second call, since m_listing was moved out.
    if (m_dropped || !m_listing)
        return;
    m_listing->shrink();
    m_store.keep(m_entry, std::shared_ptr<const KeptListing>(std::move(m_listing)),
                 m_reservedEntries, m_reservedBytes);
    // The reservation now belongs to the kept listing, so the destructor must not release it.
    m_reservedEntries = 0;
    m_reservedBytes = 0;
}

std::string ListingNotKeptMessage(const std::string& serverText, const KeptListingLimits& limits) {
    // maxBytes >> 20 gives whole megabytes, rounded down.
    return "The listing of server " + serverText + " is not kept: kept listings hold at most " +
           std::to_string(limits.maxEntries) + " entries and " +
           std::to_string(limits.maxBytes >> 20) + " MB of names in all.";
}

} // namespace zozevor
