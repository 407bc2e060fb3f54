/*
 * Builds one output row per found file: the location, the size (bytes or size text) and the file
 * type taken from location and size, in tsv, csv or json. Server bytes are escaped or quoted so
 * that a row stays one row. FormatMessageLine escapes the server text and the message separately.
 */
#include "cli/RowFormat.h"

#include "results/FileCategory.h"
#include "results/LocationParts.h"
#include "results/SizeText.h"

namespace zozevor::cli {

namespace {

void appendCsvField(std::string& row, std::string_view field) {
    // A field is quoted only when it holds a quote, comma, CR or LF, and quotes inside are
    // doubled: a"b becomes "a""b".
    if (field.find_first_of("\",\r\n") == std::string_view::npos) {
        row += field;
        return;
    }
    row += '"';
    for (const char c : field) {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

std::string sizeField(const RowStyle& style, std::uint64_t size) {
    return style.bytes ? std::to_string(size) : FormatSizeText(size);
}

} // namespace

std::string FormatRow(const RowStyle& style, std::string_view location, std::uint64_t size) {
    const std::string_view type = FileCategoryName(ResultRowCategory(location, size));
    std::string row;
    switch (style.format) {
    case RowFormat::Tsv:
        row = EscapeText(location, style.charset);
        row += '\t';
        row += sizeField(style, size);
        row += '\t';
        row += type;
        row += style.nulEnds ? '\0' : '\n';
        break;
    case RowFormat::Csv:
        // A person reads a terminal: it gets tsv's escapes inside the quotes, never a raw byte.
        appendCsvField(row, style.terminal ? EscapeText(location, style.charset)
                                           : std::string(location));
        row += ',';
        row += sizeField(style, size);
        row += ',';
        row += type;
        row += "\r\n";
        break;
    case RowFormat::Json: {
        const LocationParts parts = SplitLocation(location);
        row = "{\"server\":" + JsonString(parts.server, style.charset);
        row += ",\"path\":" + JsonString(parts.folder, style.charset);
        row += ",\"name\":" + JsonString(parts.name, style.charset);
        row += ",\"size\":" + std::to_string(size);
        // Json gives both the byte count and the size text, whatever style.bytes says.
        row += ",\"size_text\":\"" + FormatSizeText(size) + '"';
        row += ",\"type\":\"" + std::string(type) + '"';
        row += '}';
        row += style.nulEnds ? '\0' : '\n';
        break;
    }
    }
    return row;
}

std::string FormatMessageLine(const SearchMessage& message, EscapedCharset charset) {
    // Without serversWords the server text is left out entirely.
    if (!message.serversWords)
        return EscapeText(message.text, charset);
    return EscapeText(message.serverText, charset) + ": " + EscapeText(message.text, charset);
}

} // namespace zozevor::cli
