#include "search/FtpDataConnector.h"

#include <netinet/in.h>
#include <optional>
#include <string>

namespace zozevor {

namespace {

Error RefusedBy(const FtpReply& reply) {
    return Error{Error::Code::Refused, reply.text};
}

// "h1,h2,h3,h4,p1,p2" of PORT for an IPv4 address.
std::string PortArgument(const SocketAddress& address) {
    std::string argument = address.hostText();
    for (char& c : argument) {
        if (c == '.')
            c = ',';
    }
    const unsigned port = address.port();
    return argument + ',' + std::to_string(port / 256) + ',' + std::to_string(port % 256);
}

std::string EprtArgument(const SocketAddress& address) {
    const char* protocol = address.family() == AF_INET6 ? "2" : "1";
    return std::string("|") + protocol + '|' + address.hostText() + '|' +
           std::to_string(address.port()) + '|';
}

} // namespace

FtpDataConnector::FtpDataConnector(bool passive, const SocketAddress& peer,
                                   const SocketAddress& local)
    : m_passive(passive), m_peer(peer), m_local(local) {}

Result<DataTransfer> FtpDataConnector::open(FtpControlChannel& control, std::string_view verb,
                                            std::string_view argument) {
    if (IsUnsafeForCommand(argument))
        return Error{Error::Code::Invalid, {}};
    Result<SocketFd> data = m_passive ? preparePassive(control) : prepareActive(control);
    if (!data)
        return data.error();
    // Sent while the data connection is still being made: some servers only say 150 once it
    // exists, and the two round trips overlap.
    if (Status sent = control.send(verb, argument); !sent)
        return sent.error();
    return awaitStart(control, std::move(*data));
}

Result<SocketFd> FtpDataConnector::preparePassive(FtpControlChannel& control) {
    std::optional<std::uint16_t> port;
    if (!m_epsvRefused) {
        Result<FtpReply> reply = control.command("EPSV");
        if (!reply)
            return reply.error();
        if (reply->code == 229) {
            port = ParseEpsvReply(reply->text);
            if (!port)
                return Error{Error::Code::Protocol, reply->text};
        } else if (reply->code >= 500) {
            m_epsvRefused = true;
        } else {
            return RefusedBy(*reply);
        }
    }
    if (!port) {
        Result<FtpReply> reply = control.command("PASV");
        if (!reply)
            return reply.error();
        if (reply->code != 227)
            return RefusedBy(*reply);
        port = ParsePasvReply(reply->text);
        if (!port)
            return Error{Error::Code::Protocol, reply->text};
    }
    // Always the control connection's peer: the address inside a PASV reply is often a
    // private one behind NAT, and following it would let a server aim us anywhere.
    SocketAddress target = m_peer;
    target.setPort(*port);
    return StartConnect(target);
}

Result<SocketFd> FtpDataConnector::prepareActive(FtpControlChannel& control) {
    SocketAddress address = m_local;
    address.setPort(0);
    Result<SocketFd> listener = ListenOn(address);
    if (!listener)
        return listener;
    Result<SocketAddress> listening = SocketAddress::localOf(listener->get());
    if (!listening)
        return listening.error();
    if (!m_eprtRefused) {
        Result<FtpReply> reply = control.command("EPRT", EprtArgument(*listening));
        if (!reply)
            return reply.error();
        if (reply->completion())
            return listener;
        // PORT can name IPv4 addresses only.
        if (reply->code < 500 || listening->family() != AF_INET)
            return RefusedBy(*reply);
        m_eprtRefused = true;
    }
    Result<FtpReply> reply = control.command("PORT", PortArgument(*listening));
    if (!reply)
        return reply.error();
    if (!reply->completion())
        return RefusedBy(*reply);
    return listener;
}

Result<DataTransfer> FtpDataConnector::awaitStart(FtpControlChannel& control, SocketFd data) {
    // The server's first reply and the data connection are awaited together: servers differ
    // in which comes first.
    const Deadline replyDeadline = DeadlineAfter(control.timeouts().reply);
    const Deadline dataDeadline = DeadlineAfter(control.timeouts().connect);
    DataTransfer transfer;
    bool replied = false;
    bool connected = false;
    SocketFd listener;
    if (!m_passive)
        listener = std::move(data);

    // Gives up on the transfer. Its closing reply, when still owed, must not be taken for
    // the next command's.
    auto giveUp = [&](Error error) -> Error {
        if (!replied || transfer.firstReply.preliminary())
            control.expectTransferEnd();
        return error;
    };
    auto takeReply = [&]() -> Status {
        Result<FtpReply> reply = control.readReply(replyDeadline);
        if (!reply)
            return reply.error();
        if (!reply->preliminary() && !reply->completion())
            return RefusedBy(*reply);
        transfer.firstReply = std::move(*reply);
        replied = true;
        return Status::success();
    };

    while (!replied || !connected) {
        if (!replied && control.hasBufferedInput()) {
            if (Status taken = takeReply(); !taken)
                return taken.error();
            continue;
        }
        pollfd fds[2];
        std::size_t count = 0;
        std::size_t controlIndex = 2;
        std::size_t dataIndex = 2;
        if (!replied) {
            controlIndex = count;
            fds[count++] = pollfd{control.fd(), POLLIN, 0};
        }
        if (!connected) {
            dataIndex = count;
            fds[count++] =
                m_passive ? pollfd{data.get(), POLLOUT, 0} : pollfd{listener.get(), POLLIN, 0};
        }
        const Deadline deadline = connected ? replyDeadline
                                  : replied ? dataDeadline
                                            : std::min(replyDeadline, dataDeadline);
        const WaitOutcome outcome = WaitForEvents({fds, count}, deadline, control.cancelToken());
        if (outcome != WaitOutcome::Ready)
            return giveUp(WaitError(outcome));
        if (controlIndex < count && fds[controlIndex].revents != 0) {
            if (Status taken = takeReply(); !taken)
                return taken.error();
        }
        if (dataIndex < count && fds[dataIndex].revents != 0) {
            if (m_passive) {
                if (Status done = FinishConnect(data); !done)
                    return giveUp(done.error());
                connected = true;
            } else {
                SocketAddress from;
                Result<SocketFd> accepted = AcceptConnection(listener, from);
                if (!accepted)
                    return giveUp(accepted.error());
                // Only the server itself may deliver the data; anybody else is turned away.
                if (accepted->valid() && from.sameHost(m_peer)) {
                    data = std::move(*accepted);
                    connected = true;
                }
            }
        }
    }
    transfer.socket = std::move(data);
    return transfer;
}

} // namespace zozevor
