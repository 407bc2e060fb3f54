/*
 * Turns a 211 FEAT reply into FtpFeatures by walking its CRLF-separated lines, skipping the first
 * and last, which carry the code, and matching each feature's name case-insensitively. Any other
 * code leaves every field false, answered included.
 */
#include "search/FtpFeatures.h"

#include "common/AsciiText.h"

#include <cctype>
#include <string_view>

namespace zozevor {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // A trailing CR is stripped as well, since lines are split at CRLF but may still end in a
    // stray one.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// "type*;size*;modify;unique;": enables our facts where any of them is offered but off.
std::string FactsToEnable(std::string_view facts) {
    // For example, "type*;size*;modify;unique;" gives "type;size;unique;": modify is not wanted,
    // and unique is off. The names are appended in the server's order, spelled as listed here.
    static constexpr std::string_view wanted[] = {"type", "size", "unique"};
    std::string enable;
    bool anyOff = false;
    while (!facts.empty()) {
        const std::size_t end = facts.find(';');
        std::string_view fact = facts.substr(0, end);
        facts = end == std::string_view::npos ? std::string_view() : facts.substr(end + 1);
        // A trailing "*" marks a fact that is on by default; it is stripped before the name is
        // compared.
        const bool on = !fact.empty() && fact.back() == '*';
        if (on)
            fact.remove_suffix(1);
        for (const std::string_view name : wanted) {
            if (EqualsIgnoringCase(fact, name)) {
                enable.append(name);
                enable += ';';
                anyOff = anyOff || !on;
            }
        }
    }
    // An empty result means every wanted fact that was offered is already on, so no OPTS MLST is
    // needed.
    return anyOff ? enable : std::string();
}

} // namespace

FtpFeatures ParseFeatures(const FtpReply& reply) {
    FtpFeatures features;
    if (reply.code != 211)
        return features;
    features.answered = true;
    std::string_view text = reply.text;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
        // The first and the last line carry the code; features are the lines in between.
        if (first || end == std::string_view::npos) {
            first = false;
            continue;
        }
        // For example, " MLST type*;size*;" gives name "MLST" and parameters "type*;size*;". A
        // line without a space has empty parameters.
        const std::string_view feature = Trim(line);
        const std::size_t space = feature.find(' ');
        const std::string_view name = feature.substr(0, space);
        const std::string_view parameters =
            space == std::string_view::npos ? std::string_view() : Trim(feature.substr(space));
        if (EqualsIgnoringCase(name, "MLST")) {
            // RFC 3659 offers MLSD under the MLST feature; some servers list MLSD alone.
            features.mlsd = true;
            features.mlstFactsToEnable = FactsToEnable(parameters);
            // This is a substring match, true whether or not the fact carries "*".
            features.uniqueFact = ContainsIgnoringCase(parameters, "unique");
        } else if (EqualsIgnoringCase(name, "MLSD")) {
            features.mlsd = true;
        } else if (EqualsIgnoringCase(name, "UTF8")) {
            features.utf8 = true;
        } else if (EqualsIgnoringCase(name, "SIZE")) {
            features.size = true;
        }
    }
    return features;
}

} // namespace zozevor
