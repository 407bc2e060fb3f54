#pragma once
// The control connection of one FTP connection: commands out, replies in. Every wait is
// bounded by a timeout and ends as soon as the run's token is cancelled. A wait that fails
// leaves the dialogue out of step (a reply may still be on its way), so the channel then
// refuses every later command: the connection "fails cleanly" instead of misreading replies.
// One thread at a time.

#include "common/Result.h"
#include "search/CancelToken.h"
#include "search/FtpLimits.h"
#include "search/FtpReplies.h"
#include "search/LineSplitter.h"
#include "search/SearchOptions.h"
#include "search/Socket.h"

#include <span>
#include <string>
#include <string_view>

namespace zozevor {

struct FtpCommand {
    std::string_view verb;
    std::string_view argument;
};

class FtpControlChannel {
public:
    FtpControlChannel(SocketFd socket, const FtpTimeouts& timeouts, const CancelToken& cancel);

    int fd() const { return m_socket.get(); }
    const FtpTimeouts& timeouts() const { return m_timeouts; }
    const CancelToken& cancelToken() const { return m_cancel; }

    // Sends "verb argument\r\n" (or "verb\r\n"). An argument holding CR, LF or NUL is never
    // sent (Invalid): it would smuggle in a command of its own.
    Status send(std::string_view verb, std::string_view argument = {});
    // Several commands in one write, for commands sent without waiting for each reply.
    Status send(std::span<const FtpCommand> commands);
    // The next whole reply, preliminary (1xx) ones included, due within the reply timeout.
    Result<FtpReply> readReply();
    Result<FtpReply> readReply(Deadline deadline);
    // send() and readReply().
    Result<FtpReply> command(std::string_view verb, std::string_view argument = {});
    // One line of a reply, for replies that are read as they arrive (a STAT listing). The
    // token and the deadline are looked at before every line, so that a server that floods
    // the connection can neither delay a stop nor stretch a deadline.
    Status readLine(std::string& line, bool& cut, Deadline deadline);
    // Input already received and not yet read: poll() on fd() would not show it.
    bool hasBufferedInput() const { return m_lines.hasInput(); }
    // Whether the server has sent anything not yet read, waiting for it until deadline (by
    // default not at all).
    Result<bool> inputWaiting(Deadline deadline = Clock::now());

    // A transfer was left early: its closing reply (after any 1xx) is still to come.
    void expectTransferEnd() { ++m_pendingTransferEnds; }
    // A multi-line reply with this code was left early: the rest of its lines are to come.
    void expectRestOfReply(int code) { m_pendingReplyCode = code; }
    // Reads what expectTransferEnd/expectRestOfReply announced, so the next command's reply
    // is its own. Called by command() and before every data transfer.
    Status settle();

    void markBroken() { m_broken = true; }
    bool broken() const { return m_broken; }

    // Says QUIT and waits briefly for the answer (not at all when cancelled), then closes.
    void quitAndClose(std::chrono::milliseconds wait);

private:
    Status receiveMore(Deadline deadline);
    Error fail(Error error);

    SocketFd m_socket;
    FtpTimeouts m_timeouts;
    const CancelToken& m_cancel;
    LineSplitter m_lines{kMaxLineLength, LineSplitter::Ends::CrLfOnly};
    std::string m_line;
    int m_pendingTransferEnds = 0;
    int m_pendingReplyCode = 0;
    bool m_broken = false;
};

// The reply code that begins line ("213-..." or "213 ..."), or 0.
int LeadingReplyCode(std::string_view line);
// Whether line closes a multi-line reply with code: "213 ..." or just "213".
bool ClosesReply(std::string_view line, int code);

} // namespace zozevor
