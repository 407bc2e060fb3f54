#include "search/FtpDataConnector.h"

#include <netinet/in.h>
#include <optional>
#include <string>

namespace zozevor {

namespace {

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

Result<FtpTransfer> FtpDataConnector::open(FtpControlChannel& control, std::string_view verb,
                                           std::string_view argument) {
    if (IsUnsafeForCommand(argument))
        return Error::invalid();
    Result<SocketFd> data = m_passive ? preparePassive(control) : prepareActive(control);
    if (!data)
        return data.error();
    // Sent while the data connection is still being made: some servers only say 150 once it
    // exists, and the two round trips overlap.
    if (Status sent = control.send(verb, argument); !sent)
        return sent.error();
    FtpTransfer transfer(control);
    if (Status started = transfer.start(std::move(*data), m_passive, m_peer); !started)
        return started.error();
    return transfer;
}

Result<SocketFd> FtpDataConnector::preparePassive(FtpControlChannel& control) {
    std::optional<std::uint16_t> port;
    if (!m_epsvRefused) {
        Result<FtpReply> reply = control.command("EPSV");
        if (!reply)
            return reply.error();
        if (reply->code != 229 && reply->code < 500)
            return Error::refused(reply->text);
        if (reply->code == 229)
            port = ParseEpsvReply(reply->text);
        // A 229 we cannot read is as good as a refusal: PASV may still work.
        if (!port)
            m_epsvRefused = true;
    }
    if (!port) {
        Result<FtpReply> reply = control.command("PASV");
        if (!reply)
            return reply.error();
        if (reply->code != 227)
            return Error::refused(reply->text);
        port = ParsePasvReply(reply->text);
        if (!port)
            return Error::protocol(reply->text);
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
            return Error::refused(reply->text);
        m_eprtRefused = true;
    }
    Result<FtpReply> reply = control.command("PORT", PortArgument(*listening));
    if (!reply)
        return reply.error();
    if (!reply->completion())
        return Error::refused(reply->text);
    return listener;
}

} // namespace zozevor
