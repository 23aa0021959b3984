/*
 * Gives the whole process its taskbar identity, converting the UTF-8 identifier to the wide text
 * Windows takes and a failed HRESULT to an error.
 */
#include "platform/win32/app_user_model_id.h"

#include "base/os_error.h"
#include "base/text_win32.h"
#include "config/product.h"

#include <windows.h>

#include <shobjidl.h>

namespace quillory::platform::win32 {

base::Result<void> set_app_user_model_id() {
    if (HRESULT result =
            SetCurrentProcessExplicitAppUserModelID(base::wide_from_utf8(config::identifier).c_str());
        FAILED(result))
        return base::windows_error(static_cast<unsigned long>(result));
    return {};
}

} // namespace quillory::platform::win32
