#pragma once
// In-memory stand-ins for the FTP client and the window, for tests of the walk and of run
// control: a tree of directories served by a connection that records every call and lets a
// test act (cancel, block) at a chosen point; a connector whose hosts behave by their names;
// a sink that records every call with its run.

#include "search/FtpClientConnector.h"
#include "search/SearchSink.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>

namespace zozevor::testing {

struct FakeDirectory {
    FakeDirectory(std::vector<ListingEntry> listed = {}, bool canList = true)
        : entries(std::move(listed)), listable(canList) {}

    std::vector<ListingEntry> entries;
    bool listable;
    std::string notice;           // what the listing says after its end
    bool endless = false;         // after its entries, "fileN.txt" for ever (until cancelled)
    bool dropsConnection = false; // listing it fails as a connection that broke does
};

inline ListingEntry File(std::string name, std::uint64_t size = 1) {
    return ListingEntry{std::move(name), size, false, false, {}};
}
inline ListingEntry Dir(std::string name, std::string uniqueId = {}) {
    return ListingEntry{std::move(name), 0, true, false, std::move(uniqueId)};
}

struct FakeTree {
    std::map<std::string, FakeDirectory> directories;
    // Maps a requested path to the key of the directory served; default: the path itself.
    std::function<std::string(const std::string&)> resolve;
    Result<std::string> pwd = std::string("/");

    const FakeDirectory* find(const std::string& path) const {
        const auto it = directories.find(resolve ? resolve(path) : path);
        return it == directories.end() ? nullptr : &it->second;
    }
};

// Records "PWD", "CWD p", "LIST p", "ENTRY p name", "CLOSE p", "QUIT" in order. onEvent runs
// after each record, on the walking thread.
class FakeConnection : public FtpClientConnection {
public:
    FakeConnection(const FakeTree& tree, const CancelToken* cancel = nullptr)
        : m_tree(tree), m_cancel(cancel) {}

    std::vector<std::string> log;
    std::function<void(const std::string&)> onEvent;
    int openListings = 0;
    int mostOpenListings = 0;

    Status changeDirectory(const std::string& path) override {
        record("CWD " + path);
        if (m_tree.find(path) == nullptr)
            return Error::refused("550 No such directory.");
        m_directory = path;
        return Status::success();
    }
    Result<std::string> currentDirectory() override {
        record("PWD");
        if (!m_directory.empty())
            return m_directory;
        return m_tree.pwd;
    }
    Result<std::unique_ptr<FtpListing>> openListing(const std::string& path) override {
        record("LIST " + path);
        const FakeDirectory* directory = m_tree.find(path);
        if (directory != nullptr && directory->dropsConnection)
            return Error::network("The server closed the connection.");
        if (directory == nullptr || !directory->listable)
            return Error::refused("550 No such directory.");
        ++openListings;
        mostOpenListings = std::max(mostOpenListings, openListings);
        return std::unique_ptr<FtpListing>(new Listing(*this, *directory, path));
    }
    Status retrieveFile(const std::string&, const std::string&, const TransferProgress&) override {
        return Error::failed("not served");
    }
    void close() override { record("QUIT"); }

private:
    class Listing : public FtpListing {
    public:
        Listing(FakeConnection& owner, const FakeDirectory& directory, std::string path)
            : m_owner(owner), m_directory(directory), m_path(std::move(path)) {}
        ~Listing() override { close(); }
        bool next(ListingEntry& entry) override {
            if (m_closed || (m_owner.m_cancel != nullptr && m_owner.m_cancel->cancelled()))
                return false;
            if (m_index < m_directory.entries.size()) {
                entry = m_directory.entries[m_index++];
            } else if (m_directory.endless) {
                entry = File("file" + std::to_string(m_index++) + ".txt");
            } else {
                m_ended = true;
                return false;
            }
            m_owner.record("ENTRY " + m_path + " " + entry.name);
            return true;
        }
        void close() override {
            if (m_closed)
                return;
            m_closed = true;
            --m_owner.openListings;
            m_owner.record("CLOSE " + m_path);
        }
        std::string notice() const override { return m_ended ? m_directory.notice : ""; }

    private:
        FakeConnection& m_owner;
        const FakeDirectory& m_directory;
        std::string m_path;
        std::size_t m_index = 0;
        bool m_closed = false;
        bool m_ended = false;
    };

    void record(std::string event) {
        log.push_back(event);
        if (onEvent)
            onEvent(event);
    }

    const FakeTree& m_tree;
    const CancelToken* m_cancel;
    std::string m_directory; // after a CWD; else the tree's pwd answers
};

// Hosts behave by name: "refused*" refuse the log-in with the server's text, "unknown*" fail
// without a text, "hang*" wait until cancelled, anything else logs in and serves the tree.
class FakeConnector : public FtpConnector {
public:
    FakeConnector() = default;
    explicit FakeConnector(FakeTree tree) : m_tree(std::move(tree)) {}

    // Called on the worker's thread with every connection before it is handed out.
    std::function<void(FakeConnection&)> prepare;

    Result<std::unique_ptr<FtpClientConnection>> connect(const ConnectParams& params,
                                                         const CancelToken& cancel) override {
        {
            std::lock_guard lock(m_mutex);
            m_params.push_back(params);
        }
        m_changed.notify_all();
        if (params.host.rfind("refused", 0) == 0)
            return Error::refused("530-Login incorrect.\r\n530 Bye.");
        if (params.host.rfind("unknown", 0) == 0)
            return Error::network("Connection refused");
        if (params.host.rfind("hang", 0) == 0) {
            pollfd fd{cancel.waitFd(), POLLIN, 0};
            while (!cancel.cancelled())
                ::poll(&fd, 1, 1000);
            return Error::cancelled();
        }
        auto connection = std::make_unique<FakeConnection>(m_tree, &cancel);
        if (prepare)
            prepare(*connection);
        return std::unique_ptr<FtpClientConnection>(std::move(connection));
    }

    std::vector<ConnectParams> params() const {
        std::lock_guard lock(m_mutex);
        return m_params;
    }
    // Waits until count connects have been asked for; false after the time limit.
    bool waitForConnects(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_params.size() >= count; });
    }

private:
    FakeTree m_tree;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ConnectParams> m_params;
};

struct SinkEvent {
    enum class Kind { Message, Row, Finish };
    Kind kind;
    RunId run;
    std::string text; // the line, or the row's location
    std::uint64_t size = 0;
    std::size_t server = 0;    // the server of a message or a row
    bool serversWords = false; // a message that is the server's own reply
};

class RecordingSink : public SearchSink {
public:
    void appendMessage(RunId run, const SearchMessage& message) override {
        add({SinkEvent::Kind::Message, run, message.text, 0, message.server, message.serversWords});
    }
    void addResultRow(RunId run, std::size_t server, const std::string& location,
                      std::uint64_t size) override {
        add({SinkEvent::Kind::Row, run, location, size, server});
    }
    void finishRun(RunId run, const std::vector<ServerOutcome>& outcomes) override {
        {
            std::lock_guard lock(m_mutex);
            m_outcomes[run] = outcomes;
        }
        add({SinkEvent::Kind::Finish, run, {}});
    }
    std::vector<ServerOutcome> outcomes(RunId run) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_outcomes.find(run);
        return it == m_outcomes.end() ? std::vector<ServerOutcome>() : it->second;
    }

    std::vector<SinkEvent> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<std::string> messages(RunId run) const {
        std::vector<std::string> lines;
        for (const SinkEvent& event : events())
            if (event.kind == SinkEvent::Kind::Message && event.run == run)
                lines.push_back(event.text);
        return lines;
    }
    std::size_t finishCount(RunId run) const {
        std::size_t count = 0;
        for (const SinkEvent& event : events())
            count += event.kind == SinkEvent::Kind::Finish && event.run == run ? 1 : 0;
        return count;
    }
    // Waits until the run has finished; false after the time limit.
    bool waitForFinish(RunId run, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            for (const SinkEvent& event : m_events)
                if (event.kind == SinkEvent::Kind::Finish && event.run == run)
                    return true;
            return false;
        });
    }
    // Waits for a message line of the run; false after the time limit.
    bool waitForMessage(RunId run, const std::string& line,
                        std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            for (const SinkEvent& event : m_events)
                if (event.kind == SinkEvent::Kind::Message && event.run == run &&
                    event.text == line)
                    return true;
            return false;
        });
    }

private:
    void add(SinkEvent event) {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SinkEvent> m_events;
    std::map<RunId, std::vector<ServerOutcome>> m_outcomes;
};

} // namespace zozevor::testing
