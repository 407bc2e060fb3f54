#include "common/EscapedText.h"

#include <array>
#include <cstdint>
#include <utility>

namespace zozevor {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string& text, std::uint32_t value, int digits) {
    // Writes hex digits from the most significant one: value 0x1F with 2 digits uses shifts 4 and
    // 0, giving "1f".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += kHexDigits[(value >> shift) & 0xF];
}

void appendByteEscape(std::string& text, unsigned char byte) {
    text += "\\x";
    appendHex(text, byte, 2);
}

void appendCodePointEscape(std::string& text, char32_t c) {
    // Code points up to U+FFFF get four digits, and higher ones get eight: U+1F600 becomes
    // \U0001f600.
    if (c <= 0xFFFF) {
        text += "\\u";
        appendHex(text, static_cast<std::uint32_t>(c), 4);
    } else {
        text += "\\U";
        appendHex(text, static_cast<std::uint32_t>(c), 8);
    }
}

// Unicode's format characters (general category Cf), as of Unicode 15.1.
constexpr std::array<std::pair<char32_t, char32_t>, 21> kFormatCharacters = {{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

} // namespace

std::optional<Utf8CodePoint> ReadUtf8(std::string_view bytes, std::size_t at) {
    if (at >= bytes.size())
        return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return Utf8CodePoint{lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    // Lead bytes C0 and C1 are refused because they could only encode values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt; // a continuation byte, C0, C1 or F5 to FF: never a first byte
    }
    // A sequence cut off by the end of the input is invalid.
    if (bytes.size() - at < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // This rejects overlong forms (E0 80 80 gives 0, below 0x800), values above U+10FFFF, and
    // UTF-16 surrogates (ED A0 80 gives 0xD800).
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return Utf8CodePoint{value, length};
}

bool IsInvisibleCodePoint(char32_t c) {
    // Covers C0 controls, DEL, C1 controls and the line and paragraph separators, then Unicode's
    // format characters.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
        return true;
    for (const auto& [first, last] : kFormatCharacters)
        if (c >= first && c <= last)
            return true;
    return false;
}

std::string EscapeText(std::string_view bytes, EscapedCharset charset) {
    std::string text;
    // Escaping only lengthens the text, so the input size is a lower bound.
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::optional<Utf8CodePoint> point = ReadUtf8(bytes, at);
        if (!point) {
            // Only the one bad byte is escaped, so the valid characters after it are still read as
            // such.
            appendByteEscape(text, static_cast<unsigned char>(bytes[at]));
            ++at;
            continue;
        }
        const char32_t c = point->value;
        if (c == '\\') {
            text += "\\\\";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            appendByteEscape(text, static_cast<unsigned char>(c));
        } else if (IsInvisibleCodePoint(c) || (c > 0x7F && charset == EscapedCharset::Ascii)) {
            appendCodePointEscape(text, c);
        } else {
            text.append(bytes.substr(at, point->length));
        }
        at += point->length;
    }
    return text;
}

namespace {

void appendUnicodeEscape(std::string& text, std::uint32_t unit) {
    text += "\\u";
    appendHex(text, unit, 4);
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
            // IsInvisibleCodePoint covers every code point below 0x20, so controls without a short
            // escape above still never appear raw.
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

} // namespace zozevor
