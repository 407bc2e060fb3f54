/*
 * Keeps a per-user text file of trusted certificate fingerprints, one per line. Reading caps the
 * file size, treats a missing file as empty text, and keeps only trimmed lines that pass
 * IsFingerprint, skipping all others. ParseFingerprint turns typed forms into the canonical form
 * that IsFingerprint accepts. AddTrustedFingerprint takes only that canonical form and skips
 * duplicates. It keeps every existing line, makes the parent folders and rewrites the whole file
 * atomically with mode 0600.
 */
#include "search/TrustFile.h"

#include "common/AsciiText.h"
#include "common/AtomicFile.h"
#include "common/UserFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace zozevor {

namespace {

// A SHA-256 digest is 32 bytes, written as two hexadecimal digits each.
constexpr std::size_t kDigestDigits = 64;
// Far more than anyone trusts by hand; a file beyond it is no trust file.
constexpr std::size_t kLargestFile = 1 << 20;

// Uppercase is refused, so stored fingerprints compare byte for byte with the canonical form.
bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::string_view Trimmed(std::string_view line) {
    // Newline is not blank because lines are split on it. Stripping '\r' lets files with CRLF
    // endings parse.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && blank(line.back()))
        line.remove_suffix(1);
    return line;
}

Error IoError(const std::string& what, int error) {
    return Error::io(what + ": " + SystemErrorText(error));
}

// The file's text; empty when it does not exist.
Result<std::string> ReadTrustFile(const std::string& path) {
    Result<std::optional<std::string>> text = ReadSmallFile(path, kLargestFile);
    if (!text)
        return text.error();
    return text->value_or(std::string());
}

std::vector<std::string> FingerprintsIn(std::string_view text) {
    std::vector<std::string> fingerprints;
    while (!text.empty()) {
        // For a last line without '\n', end is npos, so substr takes the rest and the prefix
        // removal below consumes it all.
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // Blank lines and any other text are skipped here but stay in the file, since
        // AddTrustedFingerprint appends to the text as read.
        if (IsFingerprint(line))
            fingerprints.emplace_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return fingerprints;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string at -O3.
std::string NotAFingerprint(std::string_view text) {
    std::string message = "\"";
    // At most 120 characters of the input are quoted, so a long paste cannot flood the message.
    message.append(text.substr(0, 120));
    message.append("\" is not a SHA-256 fingerprint");
    return message;
}

Status MakeFolders(const std::string& path) {
    // A path with no slash, or one directly under "/", needs no folders.
    const std::size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos || lastSlash == 0)
        return Status::success();
    // Each ancestor folder is made in turn, starting after the leading slash. For
    // "/h/u/.config/zozevor/trusted-certificates" this makes /h, /h/u, /h/u/.config and
    // /h/u/.config/zozevor.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos && slash <= lastSlash;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // An existing folder is fine; 0700 applies only to folders made here.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return Status(IoError("Can't make the folder " + folder, errno));
    }
    return Status::success();
}

} // namespace

Result<std::string> TrustFilePath() {
    std::string base;
    // XDG_CONFIG_HOME counts only when it is absolute; empty or relative values fall back to the
    // home folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        base = config;
    } else {
        Result<std::string> home = HomeFolder();
        if (!home)
            return Error::io("No home folder is known to keep the trusted certificates in.");
        base = *home + "/.config";
    }
    return base + "/zozevor/trusted-certificates";
}

bool IsFingerprint(std::string_view text) {
    return text.size() == kFingerprintPrefix.size() + kDigestDigits &&
           text.substr(0, kFingerprintPrefix.size()) == kFingerprintPrefix &&
           std::all_of(text.begin() + kFingerprintPrefix.size(), text.end(), IsLowerHex);
}

Result<std::string> ParseFingerprint(std::string_view text) {
    text = Trimmed(text);
    std::string digits;
    std::string_view rest = text;
    // The prefix is optional and matched ignoring case.
    if (StartsWithIgnoringCase(rest, kFingerprintPrefix))
        rest.remove_prefix(kFingerprintPrefix.size());
    bool valid = true;
    // Colons are dropped wherever they appear, so a form of 32 colon-separated pairs gives 64
    // digits; uppercase is lowered.
    for (const char c : rest) {
        if (c == ':')
            continue;
        const char lower = AsciiLower(c);
        valid = valid && IsLowerHex(lower);
        digits += lower;
    }
    // The digit count is checked after colons are dropped.
    if (!valid || digits.size() != kDigestDigits)
        return Error::invalid(NotAFingerprint(text) +
                              ": write \"sha256:\" and 64 hexadecimal digits.");
    return std::string(kFingerprintPrefix) + digits;
}

Result<std::vector<std::string>> ReadTrustedFingerprints(const std::string& path) {
    Result<std::string> text = ReadTrustFile(path);
    if (!text)
        return text.error();
    return FingerprintsIn(*text);
}

Result<bool> IsTrustedFingerprint(const std::string& path, std::string_view fingerprint) {
    Result<std::vector<std::string>> trusted = ReadTrustedFingerprints(path);
    if (!trusted)
        return trusted.error();
    // The match is exact, so the fingerprint must already be in canonical form.
    return std::find(trusted->begin(), trusted->end(), fingerprint) != trusted->end();
}

Status AddTrustedFingerprint(const std::string& path, std::string_view fingerprint) {
    if (!IsFingerprint(fingerprint))
        return Error::invalid(NotAFingerprint(fingerprint) + ".");
    Result<std::string> text = ReadTrustFile(path);
    if (!text)
        return text.status();
    const std::vector<std::string> trusted = FingerprintsIn(*text);
    // A fingerprint already present means no write at all.
    if (std::find(trusted.begin(), trusted.end(), fingerprint) != trusted.end())
        return Status::success();
    // Without this, the new entry would join an unterminated last line and neither would parse.
    if (!text->empty() && text->back() != '\n')
        *text += '\n';
    *text += fingerprint;
    *text += '\n';
    // Folders must exist before the atomic write can place its file.
    if (Status folders = MakeFolders(path); !folders)
        return folders;
    return WriteFileAtomically(path, *text, 0600);
}

} // namespace zozevor
