#include "cli/RowFormat.h"

#include "results/FileCategory.h"
#include "results/LocationParts.h"
#include "results/SizeText.h"

namespace zozevor::cli {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& text, std::uint32_t unit) {
    text += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += kHexDigits[(unit >> shift) & 0xF];
}

void appendJsonEscape(std::string& text, char32_t c) {
    if (c <= 0xFFFF) {
        appendUnicodeEscape(text, static_cast<std::uint32_t>(c));
        return;
    }
    const std::uint32_t offset = static_cast<std::uint32_t>(c) - 0x10000;
    appendUnicodeEscape(text, 0xD800 + (offset >> 10));
    appendUnicodeEscape(text, 0xDC00 + (offset & 0x3FF));
}

void appendCsvField(std::string& row, std::string_view field) {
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

std::string JsonString(std::string_view bytes, EscapedCharset charset) {
    std::string text = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        const std::optional<Utf8CodePoint> point = ReadUtf8(bytes, at);
        if (!point) {
            appendUnicodeEscape(text, 0xDC00 + static_cast<unsigned char>(bytes[at]));
            ++at;
            continue;
        }
        const char32_t c = point->value;
        switch (c) {
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '\b':
            text += "\\b";
            break;
        case '\f':
            text += "\\f";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            if (IsInvisibleCodePoint(c) || (c > 0x7F && charset == EscapedCharset::Ascii))
                appendJsonEscape(text, c);
            else
                text.append(bytes.substr(at, point->length));
        }
        at += point->length;
    }
    text += '"';
    return text;
}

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
    if (!message.serversWords)
        return EscapeText(message.text, charset);
    return EscapeText(message.serverText, charset) + ": " + EscapeText(message.text, charset);
}

} // namespace zozevor::cli
