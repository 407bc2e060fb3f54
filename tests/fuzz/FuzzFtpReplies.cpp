// Control-connection replies on any bytes: the assembler keeps its bounds, and the passive-mode
// and current-directory parsers never read past their input.
#include "search/FtpReplies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t maxLine = 64;
    constexpr std::size_t maxLines = 8;
    zozevor::FtpReplyAssembler assembler(maxLine, maxLines);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        std::string_view line = input.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (assembler.feedLine(line) == zozevor::FtpReplyAssembler::Step::Complete) {
            const zozevor::FtpReply& reply = assembler.reply();
            if (reply.code < 100 || reply.code > 999)
                std::abort();
            // Every kept line is cut at maxLine, and no more than maxLines lines are kept.
            if (reply.text.size() > maxLines * (maxLine + 2))
                std::abort();
            (void)zozevor::ParseEpsvReply(reply.text);
            (void)zozevor::ParsePasvReply(reply.text);
            (void)zozevor::ParsePwdReply(reply.text);
        }
        start = end + 1;
    }
    if (const auto port = zozevor::ParseEpsvReply(input); port && *port == 0)
        std::abort();
    (void)zozevor::ParsePasvReply(input);
    if (const auto path = zozevor::ParsePwdReply(input); path && path->size() > input.size())
        std::abort();
    return 0;
}
