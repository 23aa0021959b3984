#pragma once

// A client of another account on this machine: curl started as the user nobody through setpriv. Only
// root may start a program as another user, so the tests that need one skip elsewhere and say why.

#include "base/process.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace quillory::test_support {

// Why no other account's client can be started here; nothing when one can.
inline std::optional<std::string> no_other_account() {
    if (::geteuid() != 0)
        return "starting a client as another user needs root, as the test command has";
    for (const char* program : {"/usr/bin/setpriv", "/usr/bin/curl"}) {
        if (::access(program, X_OK) != 0)
            return std::string(program) + " is missing";
    }
    return std::nullopt;
}

struct ClientRun {
    std::optional<int> exit_code;
    std::string output; // what curl wrote: with --include, the response as it came
};

// Runs curl with the arguments as nobody and waits for it; a minute at the most per request.
inline base::Result<ClientRun> curl_as_nobody(std::vector<std::string> arguments) {
    std::vector<std::string> words = {"--reuid=nobody", "--regid=nogroup",
                                      "--clear-groups", "--",
                                      "/usr/bin/curl",  "--silent",
                                      "--noproxy",      "*",
                                      "--max-time",     "60"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    base::Process curl = TRY(base::Process::start({"/usr/bin/setpriv", words, false, true}));
    ClientRun run;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(curl.stdout_fd(), buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(count));
    run.exit_code = base::exit_code(TRY(curl.wait()));
    return run;
}

} // namespace quillory::test_support
