// The accept loop while this process is out of file descriptors: every accept fails at once, so the
// loop must rest between its tries rather than spin, and serve the client that waited once
// descriptors are free again.

#include "mcp/install.h"
#include "raw_http.h"
#include "support/out_of_descriptors.h"
#include "support/running_app.h"
#include "support/thread_counts.h"

#include <gtest/gtest.h>

namespace quillory::mcp {
namespace {

TEST(AcceptPause, OutOfDescriptorsTheLoopRestsAndLaterServesTheClientThatWaited) {
    test_support::RunningApp running;
    install(running.app(), {});
    running.start();
    std::uint16_t port = 0;
    const std::vector<pid_t> new_threads = test_support::threads_started_by([&] {
        auto started = running.call("mcp_start", {{"tools", nlohmann::json::array()}, {"port", 0}});
        EXPECT_TRUE(started.ok()) << started.error().text;
        if (started.ok())
            port = started->get<std::uint16_t>();
    });
    ASSERT_NE(port, 0);
    ASSERT_EQ(new_threads.size(), 1u) << "the accept loop's thread alone is new";
    const test_support::ThreadCounts loop(new_threads.front());
    ASSERT_TRUE(loop.is_open());
    // Served once first, so that the loop and a connection thread have run: UBSan checks the first
    // call into a new kind of thread through a pipe, which could not be made while descriptors are out.
    ASSERT_EQ(test::raw_request(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").status_line,
              "HTTP/1.1 200 OK");

    const auto client =
        test_support::request_out_of_descriptors(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", loop);
    ASSERT_TRUE(client.sent);
    EXPECT_TRUE(client.rested) << "the accept loop spins while accepts fail: " << client.spent.count()
                               << " ms of processor time";
    EXPECT_EQ(test::parse_raw_response(client.response).status_line, "HTTP/1.1 200 OK");
}

} // namespace
} // namespace quillory::mcp
