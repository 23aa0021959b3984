/*
 * Fills a span with one call to the system's preferred generator and turns a failing NTSTATUS into
 * a Windows error.
 */
#include "base/random_bytes.h"

#include "base/os_error.h"

#include <windows.h>

#include <bcrypt.h>
#include <winternl.h>

namespace quillory::base {

Result<void> fill_random(std::span<unsigned char> bytes) {
    // The null algorithm handle is valid only together with BCRYPT_USE_SYSTEM_PREFERRED_RNG.
    const NTSTATUS status = ::BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status))
        return windows_error(::RtlNtStatusToDosError(status));
    return {};
}

} // namespace quillory::base
