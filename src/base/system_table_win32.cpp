#include "base/system_table_win32.h"

#include "base/os_error.h"

#include <windows.h>

namespace quillory::base {

Result<std::vector<char>> read_system_table(const SystemTableRead& read) {
    std::vector<char> table;
    unsigned long status = NO_ERROR;
    for (int attempt = 0; attempt < system_table_reads; ++attempt) {
        auto size = static_cast<unsigned long>(table.size());
        status = read(table.empty() ? nullptr : table.data(), &size);
        if (status == NO_ERROR)
            return table;
        if (status != ERROR_INSUFFICIENT_BUFFER && status != ERROR_OUTOFMEMORY)
            break;
        // The table may grow again before the next read: get ahead of it.
        if (size > table.size())
            table.resize(size + size / 8);
    }
    return windows_error(status);
}

} // namespace quillory::base
