#pragma once

// The dispatcher for every call of the page. It checks the call against the capability, decodes the
// arguments by the command's table and runs the body the command's feature registered: main-thread
// commands inside the dispatcher, task commands on the worker pool. Every call is answered exactly once.

#include "platform/platform.h"
#include "shell/command_args.h"
#include "shell/task_pool.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quillory::shell {

using Answer = platform::Answer;
using CommandBody = std::function<Answer(const CommandArgs& args)>;

class CommandRegistry {
  public:
    explicit CommandRegistry(platform::Platform& platform);

    // Before the loop runs. Each feature registers the bodies of its own commands.
    void set_body(std::string_view name, CommandBody body);

    // Main thread: the platform's call handler.
    void dispatch(platform::PageCall call);

  private:
    void run_window_operation(const platform::PageCall& call);

    platform::Platform& m_platform;
    std::map<std::string, CommandBody, std::less<>> m_bodies;
    std::unique_ptr<TaskPool> m_pool;
};

} // namespace quillory::shell
