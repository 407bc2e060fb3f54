/*
 * Parses netrc text into entries and finds the one that serves a host and user. A small Tokens
 * scanner walks the text once: it skips whitespace and comment lines, reads bare or double-quoted
 * tokens, and counts lines for error messages. ParseNetrc pulls tokens from it, and each machine
 * or default keyword opens an entry, so login and password attach to the latest entry.
 * ReadNetrcFile reads the file with a size cap and adds the path to parse errors.
 */
#include "serverlist/Netrc.h"

#include "common/AsciiText.h"
#include "common/UserFiles.h"

#include <cerrno>

namespace zozevor {

namespace {

// Far beyond any hand-written netrc.
constexpr std::size_t kLargestFile = 1 << 20;

// The six ASCII whitespace characters only; bytes above 127 never count as space, so multi-byte
// text stays inside a token.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A cursor over the text. m_pos is the next byte, m_line is that byte's line counted from 1, and
// m_tokenLine is the line where the last token began. Nothing clears m_error once it is set, so
// callers check it after each next().
class Tokens {
public:
    explicit Tokens(std::string_view text) : m_text(text) {}

    // The next token, nullopt at the end; m_error when the text is broken.
    std::optional<std::string> next() {
        // Whitespace and comment lines are skipped in turn, because a comment may be followed by
        // more blanks and comments. Only a '#' that begins a token starts a comment.
        for (;;) {
            while (m_pos < m_text.size() && IsSpace(m_text[m_pos]))
                advance();
            if (m_pos >= m_text.size())
                return std::nullopt;
            if (m_text[m_pos] != '#')
                break;
            while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                advance();
        }
        m_tokenLine = m_line;
        std::string token;
        // A bare token ends at whitespace; quote characters inside it are kept as they are.
        if (m_text[m_pos] != '"') {
            while (m_pos < m_text.size() && !IsSpace(m_text[m_pos])) {
                token += m_text[m_pos];
                advance();
            }
            return token;
        }
        advance();
        for (;;) {
            // Running out of text inside quotes sets the error and returns nullopt; only the error
            // tells this apart from the normal end of the text.
            if (m_pos >= m_text.size()) {
                m_error = "line " + std::to_string(m_tokenLine) + ": a quote is not closed";
                return std::nullopt;
            }
            char c = m_text[m_pos];
            advance();
            if (c == '"')
                return token;
            // A backslash turns n, r and t into control characters and takes any other following
            // character literally. A backslash as the very last byte is kept, and the next round
            // then reports the unclosed quote.
            if (c == '\\' && m_pos < m_text.size()) {
                c = m_text[m_pos];
                advance();
                c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            }
            token += c;
        }
    }

    // A macro's body: the rest of its line, then lines up to an empty one (as curl has it: a
    // line that starts with its line end).
    void skipMacro() {
        // Skips the rest of the macdef line, then each following line, and stops at a line that
        // begins with '\n' or '\r'. The position stays on that line end, which next() then skips
        // as whitespace. For example, "macdef x\ncmd\n\nmachine h" resumes at the empty line and
        // reads "machine" next.
        while (m_pos < m_text.size() && m_text[m_pos] != '\n')
            advance();
        while (m_pos < m_text.size()) {
            advance(); // the "\n" that ends the line before
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n' || m_text[m_pos] == '\r')
                return;
            while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                advance();
        }
    }

    int line() const { return m_tokenLine; }
    const std::string& error() const { return m_error; }

private:
    // All movement goes through here so the line count stays right; callers check that m_pos is
    // below the text size first.
    void advance() {
        if (m_text[m_pos] == '\n')
            ++m_line;
        ++m_pos;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    int m_tokenLine = 1;
    std::string m_error;
};

} // namespace

// Tokens that match no keyword fall through every branch and are dropped one at a time.
Result<std::vector<NetrcEntry>> ParseNetrc(std::string_view text) {
    std::vector<NetrcEntry> entries;
    Tokens tokens(text);
    // A keyword's value; an error when the file ends first.
    const auto value = [&tokens](const std::string& keyword) -> Result<std::string> {
        const int line = tokens.line();
        std::optional<std::string> token = tokens.next();
        if (!tokens.error().empty())
            return Error::invalid(tokens.error());
        if (!token)
            return Error::invalid("line " + std::to_string(line) + ": \"" + keyword +
                                  "\" has no value");
        return std::move(*token);
    };
    for (;;) {
        std::optional<std::string> token = tokens.next();
        if (!tokens.error().empty())
            return Error::invalid(tokens.error());
        if (!token)
            return entries;
        if (*token == "machine") {
            Result<std::string> name = value(*token);
            if (!name)
                return name.error();
            // The new entry starts with neither login nor password; the tokens that follow fill
            // entries.back().
            entries.push_back(NetrcEntry{std::move(*name), false, std::nullopt, std::nullopt});
        } else if (*token == "default") {
            // default takes no value of its own.
            entries.push_back(NetrcEntry{{}, true, std::nullopt, std::nullopt});
        } else if (*token == "login" || *token == "password" || *token == "account") {
            // The value is read even when it is then dropped, so "account" and keywords outside
            // any entry still use up their values, and errors in those values are still reported.
            // A second login or password in the same entry overwrites the first.
            Result<std::string> text = value(*token);
            if (!text)
                return text.error();
            // Outside any entry these belong to nobody.
            if (entries.empty() || *token == "account")
                continue;
            (*token == "login" ? entries.back().login : entries.back().password) = std::move(*text);
        } else if (*token == "macdef") {
            // The macro name is read like a value and the body is skipped; the current entry stays
            // open, so a login after the body still attaches to it.
            Result<std::string> name = value(*token);
            if (!name)
                return name.error();
            tokens.skipMacro();
        }
    }
}

// Two passes: machine entries first in file order, then default entries, so a default written
// before a matching machine entry still loses to it. The host is compared without regard to case.
std::optional<NetrcEntry> FindNetrcEntry(const std::vector<NetrcEntry>& entries,
                                         std::string_view host, std::string_view user) {
    // With no user, any entry serves; with one, an entry without a login serves too. For example,
    // user "bob" skips a machine entry with login "alice" and goes on to later entries for the
    // same host.
    const auto serves = [user](const NetrcEntry& entry) {
        return user.empty() || !entry.login || *entry.login == user;
    };
    for (const NetrcEntry& entry : entries) {
        if (!entry.isDefault && EqualsIgnoringCase(entry.machine, host) && serves(entry))
            return entry;
    }
    for (const NetrcEntry& entry : entries) {
        if (entry.isDefault && serves(entry))
            return entry;
    }
    return std::nullopt;
}

Result<std::string> DefaultNetrcPath() {
    Result<std::string> home = HomeFolder();
    if (!home)
        return home.error();
    return *home + "/.netrc";
}

Result<std::vector<NetrcEntry>> ReadNetrcFile(const std::string& path, bool mustExist) {
    // An empty optional from ReadSmallFile means there is no file. This becomes an ENOENT error
    // only when mustExist is set.
    Result<std::optional<std::string>> text = ReadSmallFile(path, kLargestFile);
    if (!text)
        return text.error();
    if (!text->has_value()) {
        if (mustExist)
            return Error::io("Can't read " + path + ": " + SystemErrorText(ENOENT));
        return std::vector<NetrcEntry>();
    }
    Result<std::vector<NetrcEntry>> entries = ParseNetrc(**text);
    if (!entries)
        return Error::invalid(path + ", " + entries.error().text() + ".");
    return entries;
}

} // namespace zozevor
