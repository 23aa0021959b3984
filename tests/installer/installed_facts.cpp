// installed_facts: what Windows itself says of an installed Quillory, as "key=value" lines for the
// installer test to compare. A key it cannot find is left out.
//   products UPGRADE_CODE  per installed product of that upgrade code, "product=CODE" and then its
//                          version, name, publisher and icon as Windows Installer keeps them, and the
//                          uninstall entry of installed apps with the registry root it is under
//   shortcut PATH          the shortcut's target, working folder and application user model ID
//   folders                the local application data folder and the Start menu's programs folder

#include "base/text_win32.h"
#include "platform/win32/com_ptr.h"

#include <cstdio>
#include <string>

#include <windows.h>

#include <knownfolders.h>
#include <msi.h>
#include <objidl.h>
#include <propidl.h>
#include <propsys.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

using quillory::base::utf8_from_wide;
using quillory::base::wide_from_utf8;
using quillory::platform::win32::ComPtr;

// System.AppUserModel.ID.
constexpr PROPERTYKEY app_user_model_id_key = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

void say(const char* key, const std::wstring& value) {
    std::printf("%s=%s\n", key, utf8_from_wide(value).c_str());
}

// A value that does not fit in 1024 characters with its terminator gives ERROR_MORE_DATA, so its
// key is left out just like that of a property the product lacks.
void say_product_info(const std::wstring& product, const wchar_t* property, const char* key) {
    wchar_t value[1024];
    DWORD length = ARRAYSIZE(value);
    if (MsiGetProductInfoW(product.c_str(), property, value, &length) == ERROR_SUCCESS)
        say(key, value);
}

// Tries both roots, since a per-user installation registers under HKCU and a per-machine one under
// HKLM. With an entry in each, both are printed, and each uninstall_root line applies to the
// values after it.
void say_uninstall_entry(const std::wstring& product) {
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
    for (auto [root, root_name] :
         {std::pair{HKEY_CURRENT_USER, "HKCU"}, std::pair{HKEY_LOCAL_MACHINE, "HKLM"}}) {
        HKEY entry;
        // KEY_WOW64_64KEY picks the 64-bit registry view, so a 32-bit build would not be
        // redirected to WOW6432Node.
        if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &entry) != ERROR_SUCCESS)
            continue;
        std::printf("uninstall_root=%s\n", root_name);
        for (const wchar_t* name :
             {L"DisplayName", L"DisplayVersion", L"InstallLocation", L"Publisher", L"UninstallString"}) {
            wchar_t value[1024];
            // In bytes, 2048 here, whereas MsiGetProductInfoW above counts characters.
            DWORD size = sizeof value;
            // RRF_NOEXPAND returns variables such as %ProgramFiles% as they are stored.
            // RegGetValueW also refuses RRF_RT_REG_EXPAND_SZ without it.
            if (RegGetValueW(entry, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                             nullptr, value, &size) == ERROR_SUCCESS)
                std::printf("uninstall_%s=%s\n", utf8_from_wide(name).c_str(), utf8_from_wide(value).c_str());
        }
        RegCloseKey(entry);
    }
}

int products(const std::wstring& upgrade_code) {
    // A product code is a GUID in braces, 38 characters, and its terminator.
    wchar_t product[39];
    // The index must start at 0 and rise by one per call. When no product is related the first
    // call already ends the loop, so the output is empty and the exit code still 0.
    for (DWORD index = 0; MsiEnumRelatedProductsW(upgrade_code.c_str(), 0, index, product) == ERROR_SUCCESS;
         ++index) {
        say("product", product);
        say_product_info(product, INSTALLPROPERTY_VERSIONSTRING, "version");
        say_product_info(product, INSTALLPROPERTY_INSTALLEDPRODUCTNAME, "name");
        say_product_info(product, INSTALLPROPERTY_PUBLISHER, "publisher");
        say_product_info(product, INSTALLPROPERTY_PRODUCTICON, "icon");
        say_uninstall_entry(product);
    }
    return 0;
}

int shortcut(const std::wstring& path) {
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    // Stops at the first failure, so each pointer is used only after the step that fills it. COM
    // must already be initialized, which main does.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put_void())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) ||
        FAILED(file->Load(path.c_str(), STGM_READ))) {
        std::fprintf(stderr, "installed_facts: cannot read the shortcut %s\n", utf8_from_wide(path).c_str());
        return 1;
    }
    wchar_t text[MAX_PATH];
    // SLGP_RAWPATH gives the path as the shortcut stores it, with environment variables
    // unexpanded.
    if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH)))
        say("target", text);
    if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH)))
        say("working_folder", text);
    ComPtr<IPropertyStore> properties;
    PROPVARIANT value;
    // Makes the value VT_EMPTY, so that the clear below is valid even if no property was read.
    PropVariantInit(&value);
    // GetValue also succeeds for a property the shortcut lacks and then leaves VT_EMPTY, so the
    // type is checked before the string is read.
    if (SUCCEEDED(link->QueryInterface(IID_IPropertyStore, properties.put_void())) &&
        SUCCEEDED(properties->GetValue(app_user_model_id_key, &value)) && value.vt == VT_LPWSTR)
        say("app_id", value.pwszVal);
    PropVariantClear(&value);
    return 0;
}

void say_folder(const KNOWNFOLDERID& id, const char* key) {
    wchar_t* path = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        say(key, path);
    // SHGetKnownFolderPath leaves the freeing to its caller even when it fails, and CoTaskMemFree
    // accepts null.
    CoTaskMemFree(path);
}

} // namespace

int main() {
    int count = 0;
    // Takes the wide command line, as main's narrow arguments could lose characters outside the
    // code page.
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring command = count > 1 ? arguments[1] : L"";
    std::wstring operand = count > 2 ? arguments[2] : L"";
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    // The count includes the program's name, so a command with one operand makes 3. A missing or
    // surplus argument falls through to the usage text and exit code 2, while 1 means that COM or
    // the shortcut failed.
    if (command == L"products" && count == 3)
        return products(operand);
    if (command == L"shortcut" && count == 3)
        return shortcut(operand);
    if (command == L"folders" && count == 2) {
        say_folder(FOLDERID_LocalAppData, "local_app_data");
        say_folder(FOLDERID_Programs, "start_menu_programs");
        return 0;
    }
    std::fprintf(stderr, "usage: installed_facts products UPGRADE_CODE | shortcut PATH | folders\n");
    return 2;
}
