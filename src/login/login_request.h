#pragma once

// What the sign-in listener makes of a browser's request: the judgement of its request line and the
// bytes of the answer. Pure functions, apart from any socket, so tests and fuzzers feed them directly.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quillory::login {

// A sign-in that reached the listener: a ticket (a credential, for the page only) or a failure reason.
struct LoginResult {
    enum class Kind { Ticket, Failed };
    Kind kind;
    std::string value;

    // {"ticket":value} or {"failed":value}, for window.quilloryLogin.
    nlohmann::json to_json() const;
};

// "GET /login?ticket=<64 lower-case hex>" or "GET /login?failed=<1 to 20 lower-case letters>", the
// query ending at the first space; anything else is no result.
std::optional<LoginResult> judge_request_line(std::string_view line);

// The whole HTTP response for the browser: 200 with the matching page text for a result, 404 otherwise.
std::string login_response(const std::optional<LoginResult>& result);

} // namespace quillory::login
