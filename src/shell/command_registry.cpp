/*
 * Takes each page call through a fixed series of steps: access check, window operations, argument
 * decoding, body lookup, then the run. The first step that cannot go on answers the call and
 * returns, so later steps rely on what earlier ones settled. Bodies sit in a map that features
 * fill before the loop runs; task commands leave the main thread through the pool.
 */
#include "shell/command_registry.h"

#include "base/thread_checks.h"

#include "config/commands.h"
#include "shell/command_access.h"

#include <algorithm>
#include <cassert>
#include <exception>

namespace quillory::shell {

namespace {

// Enough workers that a few open dialogs, each holding one, do not starve the other task commands.
constexpr unsigned worker_count = 8;

// Bodies answer with values; anything a library throws still becomes an answer for the page.
Answer run_body(const CommandBody& body, const CommandArgs& args) {
    try {
        return body(args);
    } catch (const std::exception& error) {
        return base::Error{error.what()};
    }
}

} // namespace

CommandRegistry::CommandRegistry(platform::Platform& platform)
    : m_platform(platform), m_pool(std::make_unique<TaskPool>(worker_count)) {}

// A second registration under the same name replaces the first. The name check is an assert, so it
// is gone in builds with NDEBUG.
void CommandRegistry::set_body(std::string_view name, CommandBody body) {
    assert(config::find_command(name) != nullptr);
    m_bodies.insert_or_assign(std::string(name), std::move(body));
}

void CommandRegistry::dispatch(platform::PageCall call) {
    base::check_on_main_thread();
    if (!is_call_allowed(call.window_label, call.name, call.page_url)) {
        call.respond(base::Error{"Command " + call.name + " not allowed by ACL"});
        return;
    }
    // These two need a window rather than a body, so they are answered before decoding and their
    // arguments are not read.
    if (call.name == config::start_dragging || call.name == config::toggle_maximize) {
        run_window_operation(call);
        return;
    }
    const auto* command = config::find_command(call.name);
    auto args = CommandArgs::decode(*command, std::move(call.args));
    if (!args) {
        call.respond(args.error());
        return;
    }
    auto found = m_bodies.find(call.name);
    if (found == m_bodies.end()) {
        call.respond(
            base::Error{"The " + call.name + " command is not available in this version of Quillory"});
        return;
    }
    if (command->runs == config::Runs::MainThread) {
        call.respond(run_body(found->second, *args));
        return;
    }
    // The worker may run after dispatch has returned and its call is destroyed, so the task owns
    // everything it uses: a copy of the body, which the map keeps for later calls, and the moved
    // arguments and responder.
    m_pool->post([body = found->second, args = std::move(args).value(), respond = std::move(call.respond)] {
        respond(run_body(body, args));
    });
}

void CommandRegistry::run_window_operation(const platform::PageCall& call) {
    // A window that is already gone is no error: the operation is skipped and the page still gets
    // null.
    if (auto window = m_platform.find_window(call.window_label)) {
        if (call.name == config::start_dragging)
            window->start_dragging();
        else
            window->toggle_maximize();
    }
    call.respond(nlohmann::json(nullptr));
}

} // namespace quillory::shell
