#pragma once
// The certificates the user chose to trust always although they do not verify: one SHA-256
// fingerprint per line, "sha256:" and 64 lowercase hexadecimal digits, in
// $XDG_CONFIG_HOME/zozevor/trusted-certificates (~/.config/zozevor/... when that is not set).
//
// Reading is tolerant: surrounding spaces and a CR are ignored, and a line that is not a
// fingerprint then (blank, a note, a typo) trusts nothing. Such lines are kept when a
// fingerprint is added, so nothing the user wrote is lost. Adding writes the whole file anew,
// atomically; two programs adding at the same moment may lose one of the two additions.
// Any thread; the functions share no state.

#include "common/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace zozevor {

inline constexpr std::string_view kFingerprintPrefix = "sha256:";

// Where the file is: from XDG_CONFIG_HOME when it is an absolute path, else from HOME (or the
// password database). Error::Code::Io when no home folder is known.
Result<std::string> TrustFilePath();

// Exactly "sha256:" and 64 lowercase hexadecimal digits.
bool IsFingerprint(std::string_view text);

// A fingerprint as people copy it ("SHA256:AB:CD:...", openssl's "AB:CD:..." without the
// prefix, any case) in the form above; Error::Code::Invalid with a message for the user.
Result<std::string> ParseFingerprint(std::string_view text);

// The fingerprints the file holds, in order; none when it does not exist.
Result<std::vector<std::string>> ReadTrustedFingerprints(const std::string& path);

// Whether the file holds fingerprint.
Result<bool> IsTrustedFingerprint(const std::string& path, std::string_view fingerprint);

// Adds fingerprint at the end unless it is there already. Missing folders are made, readable
// by the user only (0700); a new file is made 0600.
Status AddTrustedFingerprint(const std::string& path, std::string_view fingerprint);

} // namespace zozevor
