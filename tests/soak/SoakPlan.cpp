/*
 * Parses the soak runner's options and reads its plan file. Options come as name/value pairs: plan
 * mode needs --plan and --out, while exit mode is selected by --exit-after-ms and needs --list. A
 * plan file holds one run per non-empty line, made of five tab-separated fields: set, list file,
 * pattern, run end name and delay in milliseconds. parseRunEnd finds the enum by comparing against
 * RunEndName, so each name is written only once.
 */
#include "SoakPlan.h"

#include "serverlist/ServerListFile.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace zozevor::soak {

namespace {

Error invalid(std::string text) {
    return Error::invalid(std::move(text));
}

std::optional<std::int64_t> parseCount(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts only decimal digits with an optional minus sign, so "12" gives 12. "12x"
    // fails because stop != end, "+3" fails to parse, "-3" is rejected by value < 0, and overflow
    // fails with result_out_of_range.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 0)
        return std::nullopt;
    return value;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    // "a\t\tb" splits into "a", "" and "b"; a trailing tab gives an empty last field, and a line
    // without tabs gives one field. When tab is npos, substr clamps the count to the rest of the
    // line.
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

std::optional<RunEnd> parseRunEnd(std::string_view text) {
    for (const RunEnd end : {RunEnd::Finish, RunEnd::StopAndWait, RunEnd::StopAndReplace})
        if (text == RunEndName(end))
            return end;
    return std::nullopt;
}

} // namespace

const char* RunEndName(RunEnd end) {
    switch (end) {
    case RunEnd::Finish:
        return "finish";
    case RunEnd::StopAndWait:
        return "stop-wait";
    case RunEnd::StopAndReplace:
        return "stop-replace";
    }
    return "?";
}

Result<SoakOptions> ParseSoakOptions(const std::vector<std::string>& arguments) {
    SoakOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Every option takes a value, so a name in the last position has none.
        if (i + 1 == arguments.size())
            return invalid(name + " needs a value");
        const std::string& value = arguments[++i];
        // Parsed up front for every option; text options such as --plan ignore it.
        const std::optional<std::int64_t> number = parseCount(value);
        const auto milliseconds = [&](std::chrono::milliseconds& into) -> Status {
            if (!number)
                return Error::invalid(name + " needs a number of milliseconds");
            into = std::chrono::milliseconds(*number);
            return {};
        };
        // Only the millisecond options assign parsed; for the rest it keeps its default value,
        // which the check below lets through.
        Status parsed;
        if (name == "--port") {
            // The range check comes before the cast, so the value always fits in uint16_t.
            if (!number || *number < 1 || *number > 65535)
                return invalid("--port needs a number from 1 to 65535");
            options.port = static_cast<std::uint16_t>(*number);
        } else if (name == "--timeout-ms") {
            parsed = milliseconds(options.timeout);
        } else if (name == "--start-pause-ms") {
            parsed = milliseconds(options.startPause);
        } else if (name == "--finish-deadline-ms") {
            parsed = milliseconds(options.finishDeadline);
        } else if (name == "--stop-deadline-ms") {
            parsed = milliseconds(options.stopDeadline);
        } else if (name == "--settle-deadline-ms") {
            parsed = milliseconds(options.settleDeadline);
        } else if (name == "--exit-after-ms") {
            if (!number)
                return invalid("--exit-after-ms needs a number of milliseconds");
            // parseCount never returns a negative, so giving --exit-after-ms always selects exit
            // mode below. Repeated options overwrite earlier values.
            options.exitAfterMs = *number;
        } else if (name == "--plan") {
            options.planFile = value;
        } else if (name == "--out") {
            options.outDir = value;
        } else if (name == "--list") {
            options.listFile = value;
        } else if (name == "--pattern") {
            options.pattern = value;
        } else {
            return invalid("unknown option " + name);
        }
        if (!parsed)
            return parsed.error();
    }
    const bool exitMode = options.exitAfterMs >= 0;
    if (exitMode && options.listFile.empty())
        return invalid("--exit-after-ms needs --list");
    if (!exitMode && (options.planFile.empty() || options.outDir.empty()))
        return invalid("give --plan and --out, or --exit-after-ms and --list");
    return options;
}

Result<std::vector<PlannedRun>> ReadSoakPlan(const std::string& path) {
    Result<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return Error::io("can't read the plan " + path + ": " + bytes.error().text());
    std::vector<PlannedRun> plan;
    std::string_view rest = bytes.value();
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A final line without a newline is still read, after which rest becomes empty and the
        // loop ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty())
            continue;
        const std::vector<std::string_view> fields = splitFields(line);
        const std::optional<RunEnd> runEnd =
            fields.size() == 5 ? parseRunEnd(fields[3]) : std::nullopt;
        const std::optional<std::int64_t> delay =
            fields.size() == 5 ? parseCount(fields[4]) : std::nullopt;
        if (!runEnd || !delay)
            return invalid(path + ":" + std::to_string(number) + ": not a planned run");
        plan.push_back(PlannedRun{std::string(fields[0]), std::string(fields[1]),
                                  std::string(fields[2]), *runEnd,
                                  std::chrono::milliseconds(*delay)});
    }
    if (plan.empty())
        return invalid(path + ": no run planned");
    return plan;
}

std::string SoakUsage() {
    return "Usage: window_soak --port N [--timeout-ms N] [--start-pause-ms N]\n"
           "                   --plan FILE --out DIR [--finish-deadline-ms N]\n"
           "                   [--stop-deadline-ms N] [--settle-deadline-ms N]\n"
           "       window_soak --port N [--timeout-ms N] --list FILE.fsl --exit-after-ms N\n"
           "                   [--pattern P]\n"
           "Plan lines: SET<TAB>LIST.fsl<TAB>PATTERN<TAB>finish|stop-wait|stop-replace<TAB>MS\n";
}

} // namespace zozevor::soak
