// The basic URL parser of the WHATWG URL Standard, as a state machine over code points. Only the parts
// that parse a whole address are here; the setters of the URL API (state overrides) are not needed.

#include "url/url.h"

#include "base/utf8.h"
#include "url/url_code_points.h"
#include "url/url_host.h"
#include "url/url_percent_encoding.h"

#include <algorithm>
#include <cstddef>

namespace quillory::url {

using namespace url_code_points;
using url_percent_encoding::append_encoded;
using url_percent_encoding::EncodeSet;

namespace {

// Lies above the last code point, U+10FFFF, so it cannot be mistaken for a character of the input.
constexpr char32_t end_of_input = 0xFFFFFFFF;

// The states run roughly in the order of a URL's parts. Longer stretches are read twice in two
// places: a scheme that turns out not to be one starts over in NoScheme, and Authority sends the
// pointer back for Host.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

bool is_c0_control_or_space(char32_t c) {
    return is_c0_control(c) || c == ' ';
}

// Leading and trailing C0 controls and spaces go, and so does every tab and newline.
std::u32string clean_input(std::string_view bytes) {
    std::u32string decoded = base::utf8_decode(bytes);
    std::size_t first = 0, last = decoded.size();
    while (first < last && is_c0_control_or_space(decoded[first]))
        ++first;
    while (last > first && is_c0_control_or_space(decoded[last - 1]))
        --last;
    std::u32string result;
    result.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        if (decoded[i] != '\t' && decoded[i] != '\n' && decoded[i] != '\r')
            result.push_back(decoded[i]);
    }
    return result;
}

// Input may write a drive as "C|". The path state stores it as "C:", the only form that
// is_normalized_windows_drive_letter accepts.
bool is_windows_drive_letter(std::u32string_view text) {
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

// The letter must be a whole segment: "C:" and "C:/x" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::u32string_view text) {
    if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2)))
        return false;
    return text.size() == 2 || text[2] == '/' || text[2] == '\\' || text[2] == '?' || text[2] == '#';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Segments are compared as written, without decoding, so the escaped dot has to be matched in both
// cases, "%2e" and "%2E".
bool is_single_dot_segment(std::string_view segment) {
    return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
    return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
           equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

void shorten_path(Url& url) {
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0]))
        return;
    if (!url.path.empty())
        url.path.pop_back();
}

// Holds the state of one parse. run feeds code points to step, which calls the handler for
// m_state; the handlers fill m_url, choose the next state and may move the pointer. Several states
// gather text in m_buffer, so each clears it before another kind of text begins. An object is good
// for one run, which moves m_url out, and m_base is borrowed, so it must outlive the run.
class Parser {
  public:
    Parser(std::string_view input, const Url* base) : m_input(clean_input(input)), m_base(base) {}

    base::Result<Url> run();

  private:
    char32_t at(std::ptrdiff_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < m_input.size() ? m_input[index] : end_of_input;
    }
    std::u32string_view remaining() const {
        const std::size_t next = static_cast<std::size_t>(m_pointer + 1);
        return next < m_input.size() ? std::u32string_view(m_input).substr(next) : std::u32string_view();
    }
    // From the pointer to the end.
    std::u32string_view rest_of_input() const {
        return std::u32string_view(m_input).substr(
            std::min(static_cast<std::size_t>(m_pointer), m_input.size()));
    }
    bool remaining_starts_with(char32_t c) const { return !remaining().empty() && remaining()[0] == c; }
    bool is_special_slash(char32_t c) const { return c == '/' || (m_special && c == '\\'); }
    // The end of an authority, host or port.
    bool ends_authority(char32_t c) const {
        return c == end_of_input || c == '/' || c == '?' || c == '#' || (m_special && c == '\\');
    }
    // Hands the current code point to the next state as well.
    void reconsume_in(State state) {
        // The loop in run adds one after each step, so taking one off yields the same code point
        // again. At the end of input this also keeps run from returning before the new state has
        // seen the end.
        m_state = state;
        --m_pointer;
    }
    // The scheme is set only through here, so that m_special cannot fall out of step with it.
    void set_scheme(std::string scheme) {
        m_url.scheme = std::move(scheme);
        m_special = m_url.is_special();
    }
    void copy_authority_from_base() {
        // A base exists whenever this is called: no_scheme refuses to go on without one, and
        // scheme checks for one before it chooses SpecialRelativeOrAuthority.
        m_url.username = m_base->username;
        m_url.password = m_base->password;
        m_url.host = m_base->host;
        m_url.port = m_base->port;
    }

    // Each step handles the code point at the pointer; an error ends the parse.
    base::Result<void> step(char32_t c);
    base::Result<void> scheme(char32_t c);
    base::Result<void> no_scheme(char32_t c);
    void relative(char32_t c);
    void relative_slash(char32_t c);
    base::Result<void> authority(char32_t c);
    base::Result<void> host(char32_t c);
    base::Result<void> port(char32_t c);
    void file(char32_t c);
    void file_slash(char32_t c);
    base::Result<void> file_host(char32_t c);
    void path_start(char32_t c);
    void path(char32_t c);
    void opaque_path(char32_t c);
    void query(char32_t c);

    // Views from remaining and rest_of_input point into this string, which does not change during
    // the parse.
    const std::u32string m_input;
    const Url* m_base;
    Url m_url;
    State m_state = State::SchemeStart;
    // Signed, because it drops to -1 when the first code point is to be read again.
    std::ptrdiff_t m_pointer = 0;
    std::u32string m_buffer;    // scheme, authority, host and port text
    std::string m_path_segment; // the path segment being read, already percent-encoded
    bool m_special = false;     // whether the scheme so far is special, asked at nearly every code point
    // Stays set after the first "@", so that a later one is put back as "%40" and an empty host
    // after credentials is an error.
    bool m_at_sign_seen = false;
    // Inside brackets a colon belongs to an IPv6 address and does not start the port.
    bool m_inside_brackets = false;
    // Stays set across further "@" signs, so all later text goes to the password.
    bool m_password_token_seen = false;
};

base::Result<Url> Parser::run() {
    // The end of input gets a step of its own, since that is when a pending host, port or last
    // path segment is stored. The pointer is tested after the step because a handler may have
    // moved it back for another state to see the end.
    for (;; ++m_pointer) {
        const char32_t c = at(m_pointer);
        TRY(step(c));
        if (m_pointer >= static_cast<std::ptrdiff_t>(m_input.size()))
            return std::move(m_url);
    }
}

base::Result<void> Parser::step(char32_t c) {
    switch (m_state) {
    case State::SchemeStart:
        if (is_ascii_alpha(c)) {
            m_buffer.push_back(ascii_lower(c));
            m_state = State::Scheme;
        } else {
            reconsume_in(State::NoScheme);
        }
        return {};
    case State::Scheme:
        return scheme(c);
    case State::NoScheme:
        return no_scheme(c);
    case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining_starts_with('/')) {
            m_state = State::SpecialAuthorityIgnoreSlashes;
            ++m_pointer;
        } else {
            reconsume_in(State::Relative);
        }
        return {};
    case State::PathOrAuthority:
        // The slash after the colon is already consumed, so this is the code point behind it: a
        // second slash begins an authority, anything else the first segment.
        if (c == '/') {
            m_state = State::Authority;
        } else {
            reconsume_in(State::Path);
        }
        return {};
    case State::Relative:
        relative(c);
        return {};
    case State::RelativeSlash:
        relative_slash(c);
        return {};
    case State::SpecialAuthoritySlashes:
        m_state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining_starts_with('/'))
            ++m_pointer;
        else
            --m_pointer;
        return {};
    case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\')
            reconsume_in(State::Authority);
        return {};
    case State::Authority:
        return authority(c);
    case State::Host:
        return host(c);
    case State::Port:
        return port(c);
    case State::File:
        file(c);
        return {};
    case State::FileSlash:
        file_slash(c);
        return {};
    case State::FileHost:
        return file_host(c);
    case State::PathStart:
        path_start(c);
        return {};
    case State::Path:
        path(c);
        return {};
    case State::OpaquePath:
        opaque_path(c);
        return {};
    case State::Query:
        query(c);
        return {};
    // Nothing but the end of input ends a fragment, so a further "#" belongs to it.
    case State::Fragment:
        if (c != end_of_input)
            append_encoded(*m_url.fragment, c, EncodeSet::Fragment);
        return {};
    }
    return {};
}

// Until the colon, the text could still be a relative path such as "foo/bar", so it is kept in
// m_buffer and m_url is left untouched.
base::Result<void> Parser::scheme(char32_t c) {
    if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
        m_buffer.push_back(ascii_lower(c));
        return {};
    }
    if (c != ':') {
        // Not a scheme after all: read the input again as a relative address.
        m_buffer.clear();
        // The pointer is set to -1 because the loop then moves it to 0.
        m_state = State::NoScheme;
        m_pointer = -1;
        return {};
    }
    set_scheme(base::utf8_encode(m_buffer));
    m_buffer.clear();
    // Must come before the comparison with the base, since file URLs have states of their own even
    // when the base is a file URL too.
    if (m_url.scheme == "file") {
        m_state = State::File;
    } else if (m_special && m_base && m_base->scheme == m_url.scheme) {
        m_state = State::SpecialRelativeOrAuthority;
    } else if (m_special) {
        m_state = State::SpecialAuthoritySlashes;
    } else if (remaining_starts_with('/')) {
        m_state = State::PathOrAuthority;
        ++m_pointer;
    } else {
        // Must hold a string before OpaquePath starts appending to it.
        m_url.opaque_path = "";
        m_state = State::OpaquePath;
    }
    return {};
}

base::Result<void> Parser::no_scheme(char32_t c) {
    if (!m_base)
        return base::Error{"relative URL without a base"};
    // A path like that of "mailto:x" has no segments to resolve against, so only a fragment can be
    // applied to it; the base's path and query are kept.
    if (m_base->opaque_path && c != '#')
        return base::Error{"relative URL with a base that has an opaque path"};
    if (m_base->opaque_path) {
        set_scheme(m_base->scheme);
        m_url.opaque_path = m_base->opaque_path;
        m_url.query = m_base->query;
        // The empty string makes the optional hold a value, which the Fragment state relies on. It
        // also keeps a bare "#" distinct from no fragment at all. Setting the query to ""
        // elsewhere does the same for Query.
        m_url.fragment = "";
        m_state = State::Fragment;
    } else {
        reconsume_in(m_base->scheme == "file" ? State::File : State::Relative);
    }
    return {};
}

void Parser::relative(char32_t c) {
    // Comes first because is_special_slash asks m_special whether a backslash counts.
    set_scheme(m_base->scheme);
    if (is_special_slash(c)) {
        m_state = State::RelativeSlash;
        return;
    }
    copy_authority_from_base();
    m_url.path = m_base->path;
    // If the input ends here, the result is the base without its fragment.
    m_url.query = m_base->query;
    if (c == '?') {
        m_url.query = "";
        m_state = State::Query;
    } else if (c == '#') {
        m_url.fragment = "";
        m_state = State::Fragment;
    } else if (c != end_of_input) {
        m_url.query.reset();
        shorten_path(m_url);
        reconsume_in(State::Path);
    }
}

void Parser::relative_slash(char32_t c) {
    if (m_special && (c == '/' || c == '\\')) {
        m_state = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
        m_state = State::Authority;
    } else {
        copy_authority_from_base();
        reconsume_in(State::Path);
    }
}

// Gathers text until an "@" shows that it was credentials, or a delimiter shows that it was the
// host. In "u:p@h/", the "@" files u and p, and at the "/" the pointer goes back so that Host
// starts at the "h".
base::Result<void> Parser::authority(char32_t c) {
    if (c == '@') {
        // The previous "@" was part of the credentials after all, so it is put back in escaped
        // form: "a@b@h" has the username "a%40b".
        if (m_at_sign_seen)
            m_buffer.insert(0, U"%40");
        m_at_sign_seen = true;
        for (char32_t code_point : m_buffer) {
            // Only the first colon separates the name from the password; later ones go into the
            // password.
            if (code_point == ':' && !m_password_token_seen) {
                m_password_token_seen = true;
                continue;
            }
            append_encoded(m_password_token_seen ? m_url.password : m_url.username, code_point,
                           EncodeSet::Userinfo);
        }
        m_buffer.clear();
    } else if (ends_authority(c)) {
        // Credentials without a host.
        if (m_at_sign_seen && m_buffer.empty())
            return base::Error{"empty host"};
        // Read the text after the last "@" again, as the host.
        m_pointer -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
        // Cleared only now, because the move of the pointer needed its size. Host gathers the same
        // text anew.
        m_buffer.clear();
        m_state = State::Host;
    } else {
        m_buffer.push_back(c);
    }
    return {};
}

base::Result<void> Parser::host(char32_t c) {
    const auto kind = m_special ? url_host::HostKind::Domain : url_host::HostKind::Opaque;
    if (c == ':' && !m_inside_brackets) {
        if (m_buffer.empty())
            return base::Error{"empty host"};
        m_url.host = TRY(url_host::parse_host(m_buffer, kind));
        m_buffer.clear();
        m_state = State::Port;
    } else if (ends_authority(c)) {
        --m_pointer;
        if (m_special && m_buffer.empty())
            return base::Error{"empty host"};
        m_url.host = TRY(url_host::parse_host(m_buffer, kind));
        m_buffer.clear();
        m_state = State::PathStart;
    } else {
        if (c == '[')
            m_inside_brackets = true;
        if (c == ']')
            m_inside_brackets = false;
        m_buffer.push_back(c);
    }
    return {};
}

base::Result<void> Parser::port(char32_t c) {
    if (is_ascii_digit(c)) {
        m_buffer.push_back(c);
        return {};
    }
    if (!ends_authority(c))
        return base::Error{"invalid port number"};
    if (!m_buffer.empty()) {
        std::uint32_t value = 0;
        for (char32_t digit : m_buffer) {
            // Testing the range at each digit keeps a long number from overflowing; leading zeros
            // do no harm, so "0080" is 80.
            value = value * 10 + (digit - '0');
            if (value > 65535)
                return base::Error{"invalid port number"};
        }
        if (value == default_port(m_url.scheme))
            m_url.port.reset();
        else
            m_url.port = static_cast<std::uint16_t>(value);
        m_buffer.clear();
    }
    reconsume_in(State::PathStart);
    return {};
}

void Parser::file(char32_t c) {
    // Relative input comes here from no_scheme without any scheme set.
    set_scheme("file");
    m_url.host = "";
    if (c == '/' || c == '\\') {
        m_state = State::FileSlash;
        return;
    }
    if (m_base && m_base->scheme == "file") {
        m_url.host = m_base->host;
        m_url.path = m_base->path;
        m_url.query = m_base->query;
        if (c == '?') {
            m_url.query = "";
            m_state = State::Query;
            return;
        }
        if (c == '#') {
            m_url.fragment = "";
            m_state = State::Fragment;
            return;
        }
        if (c == end_of_input)
            return;
        m_url.query.reset();
        if (!starts_with_windows_drive_letter(rest_of_input()))
            shorten_path(m_url);
        else
            m_url.path.clear();
    }
    reconsume_in(State::Path);
}

void Parser::file_slash(char32_t c) {
    if (c == '/' || c == '\\') {
        m_state = State::FileHost;
        return;
    }
    if (m_base && m_base->scheme == "file") {
        m_url.host = m_base->host;
        if (!starts_with_windows_drive_letter(rest_of_input()) && !m_base->path.empty() &&
            is_normalized_windows_drive_letter(m_base->path[0]))
            m_url.path.push_back(m_base->path[0]);
    }
    reconsume_in(State::Path);
}

base::Result<void> Parser::file_host(char32_t c) {
    if (c != end_of_input && c != '/' && c != '\\' && c != '?' && c != '#') {
        m_buffer.push_back(c);
        return {};
    }
    // Leaves the delimiter, or the end of input, to the Path or PathStart state chosen below.
    --m_pointer;
    if (is_windows_drive_letter(m_buffer)) {
        // "file://C:/": the drive letter starts the path, there is no host.
        m_path_segment = base::utf8_encode(m_buffer);
        m_buffer.clear();
        m_state = State::Path;
    } else if (m_buffer.empty()) {
        m_url.host = "";
        m_state = State::PathStart;
    } else {
        // The comparison follows parse_host, which lower-cases, so "LOCALHOST" becomes the empty
        // host too.
        std::string host = TRY(url_host::parse_host(m_buffer, url_host::HostKind::Domain));
        m_url.host = host == "localhost" ? std::string() : std::move(host);
        m_buffer.clear();
        m_state = State::PathStart;
    }
    return {};
}

void Parser::path_start(char32_t c) {
    if (m_special) {
        m_state = State::Path;
        if (c != '/' && c != '\\')
            --m_pointer;
    } else if (c == '?') {
        m_url.query = "";
        m_state = State::Query;
    } else if (c == '#') {
        m_url.fragment = "";
        m_state = State::Fragment;
    } else if (c != end_of_input) {
        m_state = State::Path;
        if (c != '/')
            --m_pointer;
    }
}

// Gathers one segment and settles it at the delimiter: "/a/b/../c" stores a and b, drops b at the
// "..", then stores c.
void Parser::path(char32_t c) {
    if (c != end_of_input && !is_special_slash(c) && c != '?' && c != '#') {
        append_encoded(m_path_segment, c, EncodeSet::Path);
        return;
    }
    const bool slash = is_special_slash(c);
    if (is_double_dot_segment(m_path_segment)) {
        shorten_path(m_url);
        // A dot segment at the end of the path names a directory, so an empty segment keeps the
        // final slash: "/a/b/.." becomes "/a/".
        if (!slash)
            m_url.path.emplace_back();
    } else if (is_single_dot_segment(m_path_segment)) {
        if (!slash)
            m_url.path.emplace_back();
    } else {
        // Only the first segment of a file path can be a drive. It gets its colon here so that
        // shorten_path recognises it later.
        if (m_url.scheme == "file" && m_url.path.empty() && m_path_segment.size() == 2 &&
            is_ascii_alpha(static_cast<unsigned char>(m_path_segment[0])) &&
            (m_path_segment[1] == ':' || m_path_segment[1] == '|'))
            m_path_segment[1] = ':';
        m_url.path.push_back(std::move(m_path_segment));
    }
    // Needed after the move as well, since a moved-from string has no specified content.
    m_path_segment.clear();
    if (c == '?') {
        m_url.query = "";
        m_state = State::Query;
    } else if (c == '#') {
        m_url.fragment = "";
        m_state = State::Fragment;
    }
}

// In "x:a  ?q" only the second of the two spaces is escaped. A space at the very end of the input
// does not get here, as clean_input has removed it.
void Parser::opaque_path(char32_t c) {
    if (c == '?') {
        m_url.query = "";
        m_state = State::Query;
    } else if (c == '#') {
        m_url.fragment = "";
        m_state = State::Fragment;
    } else if (c == ' ') {
        // A space just before the query or fragment would be lost if they were removed later.
        const bool before_query_or_fragment = remaining_starts_with('?') || remaining_starts_with('#');
        *m_url.opaque_path += before_query_or_fragment ? "%20" : " ";
    } else if (c != end_of_input) {
        append_encoded(*m_url.opaque_path, c, EncodeSet::C0Control);
    }
}

// A "?" needs no case of its own: "a?b?c" has the query "b?c".
void Parser::query(char32_t c) {
    if (c == '#') {
        m_url.fragment = "";
        m_state = State::Fragment;
    } else if (c != end_of_input) {
        append_encoded(*m_url.query, c, m_special ? EncodeSet::SpecialQuery : EncodeSet::Query);
    }
}

} // namespace

base::Result<Url> parse_url(std::string_view input, const Url* base) {
    // The base is read only during this call; the result holds its own copies of the parts taken
    // from it.
    return Parser(input, base).run();
}

} // namespace quillory::url
