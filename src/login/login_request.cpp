/*
 * Judges the request line a browser sends to the local listener and builds the page it gets back.
 * A line yields a ticket, a failure reason or nothing, and the response follows from that alone.
 * The ticket or reason itself is never written into the page.
 */
#include "login/login_request.h"

#include <algorithm>

namespace quillory::login {

namespace {

constexpr std::string_view request_prefix = "GET /login?";
constexpr std::size_t ticket_length = 64;
constexpr std::size_t longest_reason = 20;

constexpr std::string_view page_start =
    "<!doctype html><meta charset=\"utf-8\"><title>Quillory</title><body style=\"margin:0;min-height:100vh;"
    "display:grid;place-items:center;background:#0b0b0c;color:#f2f2ee;font:17px/1.5 "
    "system-ui,sans-serif\"><p>";
constexpr std::string_view page_end = "</p>";

bool is_ticket(std::string_view value) {
    return value.size() == ticket_length && std::all_of(value.begin(), value.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The value must be 1 to 20 lowercase letters.
bool is_reason(std::string_view value) {
    return !value.empty() && value.size() <= longest_reason &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

nlohmann::json LoginResult::to_json() const {
    return {{kind == Kind::Ticket ? "ticket" : "failed", value}};
}

std::optional<LoginResult> judge_request_line(std::string_view line) {
    if (!line.starts_with(request_prefix))
        return std::nullopt;
    std::string_view query = line.substr(request_prefix.size());
    // Cuts off the HTTP version; without a space, find gives npos and the whole rest is kept.
    query = query.substr(0, query.find(' '));
    // The name is the six characters before the first "="; the value runs to the end of the query, so a
    // second parameter spoils it.
    if (query.find('=') != 6)
        return std::nullopt;
    // For "GET /login?failed=denied HTTP/1.1" the query is "failed=denied", the name "failed" and
    // the value "denied". The "=" at index 6 means there are at least 7 characters, so substr(7)
    // cannot throw; an empty value fails both checks below.
    const std::string_view name = query.substr(0, 6);
    const std::string_view value = query.substr(7);
    if (name == "ticket" && is_ticket(value))
        return LoginResult{LoginResult::Kind::Ticket, std::string(value)};
    if (name == "failed" && is_reason(value))
        return LoginResult{LoginResult::Kind::Failed, std::string(value)};
    return std::nullopt;
}

// No result gives the 404 page; a failed sign-in is still a 200, as the request itself was
// understood.
std::string login_response(const std::optional<LoginResult>& result) {
    std::string_view status = "404 Not Found";
    std::string_view text = "Nothing here.";
    if (result && result->kind == LoginResult::Kind::Ticket) {
        status = "200 OK";
        text = "You can close this tab and go back to Quillory.";
    } else if (result) {
        status = "200 OK";
        text = "You were not logged in. Go back to Quillory to try again.";
    }
    std::string page;
    page.append(page_start).append(text).append(page_end);

    std::string response = "HTTP/1.1 ";
    response.append(status).append("\r\n");
    response += "Content-Type: text/html; charset=utf-8\r\n";
    // The page is built first because its size in bytes is needed here.
    response += "Content-Length: " + std::to_string(page.size()) + "\r\n";
    response += "Cache-Control: no-store\r\n";
    response += "Referrer-Policy: no-referrer\r\n";
    // The second line break makes the empty line that ends the headers.
    response += "Connection: close\r\n\r\n";
    response += page;
    return response;
}

} // namespace quillory::login
