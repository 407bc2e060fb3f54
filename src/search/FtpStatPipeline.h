#pragma once
// Listings over the control connection asked for ahead of time. As soon as the walk knows the
// directories it will enter, their STATs go out without waiting for answers; answers come back
// in the order asked and are held until the walk wants them, so sequential round trips grow
// with the tree's depth, not with its number of directories.
// STATs go out in batches of up to 16, each batch followed by three TYPE commands chosen at
// random between two whose replies this server words differently: a file name that forges
// the end of an answer cannot know which replies must follow, and it can only add answers,
// never take one away, so a slip shows where the batch's sentinel replies are due. No answer
// of a batch is used before they came in step. One sentinel per batch rather than per STAT
// spares servers that pay for every command and reply (vsftpd over TLS passes each through
// a second process).
// Bounded: at most 64 commands and 4 KB of them in flight (servers have misread larger
// batches), and 32 MB of answers read ahead. The window starts at 2 and doubles while answers
// come back in step; a server slow to begin an answer with others behind it gets one command
// at a time from then on. One thread at a time, like its connection.

#include "search/FtpControlChannel.h"
#include "search/FtpStatListing.h"

#include <cstddef>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zozevor {

class FtpStatPipeline {
public:
    // typeA, typeI: this server's replies to "TYPE A" and "TYPE I", which must differ.
    // askIds: each STAT goes with an MLST, for the directory's unique id (see directoryId()).
    FtpStatPipeline(FtpControlChannel& control, bool hideDotNames, std::string typeA,
                    std::string typeI, bool askIds = false);

    // Directories the walk will list soon, in the order it met them.
    void expect(const std::vector<std::string>& paths);
    // The answer for path, read ahead or read now in order up to it (asked for first if it
    // was not yet). OutOfStep: the dialogue slipped; nothing more may be taken from here.
    Result<FtpStatListing::Opened> take(const std::string& path);
    // Reads every answer still owed, so that another command may go out; they stay held.
    Status drain();
    // Whether the data type was last set to ASCII by a sentinel: a transfer must set it back.
    bool leftTypeAscii() const { return m_typeAscii; }
    bool outOfStep() const { return m_outOfStep; }
    void typeSetToBinary() { m_typeAscii = false; }

private:
    struct Asked {
        std::string path;
        FtpStatListing::Sentinel sentinel; // the batch's, on its last STAT
        bool closesBatch = false;
        std::size_t bytes = 0;
        bool withId = false;
    };
    // An answer read and kept whose batch's sentinel has not come yet.
    struct Unverified {
        std::string path;
        FtpStatListing::Opened answer;
    };
    Status topUp();
    // The folders of an answer read ahead are asked for at once, before the walk gets there.
    void expectFoldersOf(const std::string& path, const FtpStatListing& listing);
    std::size_t commandBytes(const std::string& path) const;
    Status ask(std::vector<std::string> paths);
    // Reads the oldest answer owed; false when the dialogue slipped.
    Result<bool> readOldest();
    // The batch's sentinel came in step: its answers may be used.
    void keepVerified(Unverified read);
    // Reads owed answers, oldest first, while in step: all of them, or only those whose first
    // bytes are already here (without waiting for more).
    Status readOwed(bool onlyArrived);

    FtpControlChannel& m_control;
    bool m_hideDotNames;
    bool m_askIds;
    std::string m_typeReply[2]; // A, I
    std::deque<std::string> m_expected;
    std::unordered_set<std::string> m_known; // expected, asked or read: never asked twice
    std::deque<Asked> m_asked;
    std::size_t m_bytesInFlight = 0;
    std::size_t m_window = 2;
    std::unordered_map<std::string, FtpStatListing::Opened> m_read;
    std::vector<Unverified> m_unverified;
    std::size_t m_heldBytes = 0; // of m_read and m_unverified
    bool m_outOfStep = false;
    bool m_typeAscii = false;
    bool m_draining = false;
    bool m_oneAtATime = false;             // the server was slow to answer with others in flight
    const std::string* m_wanted = nullptr; // the path take() waits for: kept whatever its size
    std::minstd_rand m_random;
};

} // namespace zozevor
