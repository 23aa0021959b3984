/*
 * Turns a JSON command from the test into a call on the current controller or its web view, and
 * sends the result back as a done event. run_command finds the controller and leaves the choice by
 * name to run; errors travel back in the same event.
 */
#include "commands.h"

#include "control_channel.h"
#include "environment.h"
#include "text.h"

#include <string>

namespace stand_in {

namespace {

nlohmann::json run(const std::string& what, const nlohmann::json& command, Controller& controller) {
    WebView* web_view = controller.web_view();
    // Answered before the check for a closed controller, so the controller's own fields can still
    // be read once the web view is gone. While it is there, its fields are merged in and win over
    // equal keys.
    if (what == "state") {
        auto state = controller.report();
        if (web_view != nullptr)
            state.update(web_view->report());
        return state;
    }
    if (web_view == nullptr)
        return {{"error", "the controller is closed"}};
    if (what == "navigate")
        return web_view->navigate_from_page(wide(command.value("uri", "")), command.value("user", true));
    if (what == "new_window")
        return web_view->request_new_window(wide(command.value("uri", "")), command.value("user", true));
    if (what == "download")
        return web_view->start_download(command);
    if (what == "end_download")
        return web_view->end_download(command.value("download", 0), command.value("how", "completed"));
    if (what == "message")
        return web_view->receive_message(wide(command.value("source", "")),
                                         wide(command.value("json", "null")));
    if (what == "crash_loads")
        return web_view->crash_loads(command.value("on", true));
    if (what == "hold")
        return web_view->hold_navigations(command.value("on", true));
    if (what == "fail")
        return web_view->fail_process(
            static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(command.value("kind", 1)));
    return {{"error", "no such command"}};
}

} // namespace

void run_command(const nlohmann::json& command) {
    std::string what = command.value("do", "");
    Controller* controller = current_controller();
    nlohmann::json answer = controller == nullptr ? nlohmann::json{{"error", "no controller yet"}}
                                                  : run(what, command, *controller);
    // Set after the command has run, so these keys replace any of the same name in its result.
    answer["event"] = "done";
    answer["do"] = what;
    if (command.contains("id"))
        answer["id"] = command["id"];
    send_event(answer);
}

} // namespace stand_in
