// Reading a system table that grows while it is read, with the system's answers scripted.

#include "base/system_table_win32.h"

#include "base/os_error.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

using namespace quillory::base;

namespace {

// Answers each read with the next status, as the system would: a short buffer learns the size the
// table needs now, and a read that succeeds fills the table in.
struct ScriptedTable {
    // Read number n takes entry n of both lists, so they must be equally long; at() throws on a
    // read past the script's end.
    std::vector<unsigned long> statuses;
    std::vector<unsigned long> sizes;
    int reads = 0;

    // On entry size holds the length of the buffer offered. Only a short-buffer status changes it,
    // so the size scripted beside ERROR_OUTOFMEMORY goes unused.
    unsigned long operator()(void* buffer, unsigned long* size) {
        const auto at = static_cast<std::size_t>(reads++);
        const unsigned long status = statuses.at(at);
        const unsigned long needed = sizes.at(at);
        if (status == ERROR_INSUFFICIENT_BUFFER)
            *size = needed;
        if (status == NO_ERROR) {
            EXPECT_NE(buffer, nullptr);
            // The buffer may have to be longer than the last size told: in "changing under Wine"
            // the reader hears 40, and the final read needs 44.
            EXPECT_GE(*size, needed) << "the buffer is shorter than the table";
            std::memset(buffer, 'r', needed);
        }
        return status;
    }
};

} // namespace

TEST(SystemTable, IsAskedAgainWhileItGrowsAndFailsWithTheSystemsText) {
    const unsigned long short_buffer = ERROR_INSUFFICIENT_BUFFER, changing = ERROR_OUTOFMEMORY;
    struct Case {
        const char* what;
        std::vector<unsigned long> statuses;
        std::vector<unsigned long> sizes;
        bool read;
    };
    std::vector<unsigned long> always_changing(system_table_reads, changing);
    std::vector<unsigned long> always_growing(system_table_reads, short_buffer);
    std::vector<unsigned long> growing_sizes;
    // The sizes run 100, 400, 900 and so on, and every scripted answer is a short buffer, so the
    // reader has to give up after system_table_reads tries.
    for (int i = 0; i < system_table_reads; ++i)
        growing_sizes.push_back(100ul * (i + 1) * (i + 1));
    // Success comes with the last allowed read, so a reader that stopped one try early would fail
    // here.
    std::vector<unsigned long> changing_then_read = always_changing;
    changing_then_read.front() = short_buffer;
    changing_then_read.back() = NO_ERROR;
    const Case cases[] = {
        {"the size, then the table", {short_buffer, NO_ERROR}, {40, 40}, true},
        {"grown between the two", {short_buffer, short_buffer, NO_ERROR}, {40, 400, 400}, true},
        {"shrunk between the two", {short_buffer, NO_ERROR}, {400, 40}, true},
        // Wine's answer once the table grew under each of its own tries.
        {"changing under Wine", {short_buffer, changing, changing, NO_ERROR}, {40, 0, 0, 44}, true},
        {"read at the last try", changing_then_read, std::vector<unsigned long>(system_table_reads, 40),
         true},
        {"changing at every try", always_changing, std::vector<unsigned long>(system_table_reads, 40), false},
        {"growing at every try", always_growing, growing_sizes, false},
        {"another failure", {short_buffer, ERROR_ACCESS_DENIED}, {40, 40}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ScriptedTable script{test.statuses, test.sizes};
        // std::ref makes the calls count in this very script; a copy would leave script.reads at
        // 0.
        auto table = read_system_table(std::ref(script));
        EXPECT_EQ(script.reads, static_cast<int>(test.statuses.size())) << "asked too often or too seldom";
        if (!test.read) {
            ASSERT_FALSE(table);
            // The text must be that of the last status: after short_buffer and then
            // ERROR_ACCESS_DENIED it is the one for access denied.
            EXPECT_EQ(table.error().text, windows_error(test.statuses.back()).text);
            continue;
        }
        ASSERT_TRUE(table) << table.error().text;
        const unsigned long filled = test.sizes.back();
        // A longer result is allowed, since a table that shrank from 400 to 40 may leave room
        // unused behind its 40 bytes.
        ASSERT_GE(table->size(), filled);
        EXPECT_EQ(std::string(table->data(), filled), std::string(filled, 'r'));
    }
}
