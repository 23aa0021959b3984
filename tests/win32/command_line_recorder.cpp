// Stands in for a helper program (rundll32, Explorer): writes the arguments it was started with, as a
// C program would split them, one a line in UTF-8, to the file that QUILLORY_RECORD names; when that
// ends in a backslash, to a file of the run's own in that folder, so that no run hides another.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// When QUILLORY_PROBE names a pipe handle of the starter and this program holds that handle too (it
// was inherited), writes a byte into that pipe, which the starter then finds there.
void write_to_inherited_probe() {
    const wchar_t* probe = _wgetenv(L"QUILLORY_PROBE");
    if (probe == nullptr)
        return;
    // Only the starter's pipe takes the byte, so a handle of the same number that is this program's
    // own cannot make it look inherited.
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(probe, nullptr, 10)));
    DWORD flags = 0;
    DWORD wrote = 0;
    if (GetHandleInformation(handle, &flags) && GetFileType(handle) == FILE_TYPE_PIPE)
        WriteFile(handle, "!", 1, &wrote, nullptr);
}

} // namespace

int main() {
    const wchar_t* named = _wgetenv(L"QUILLORY_RECORD");
    if (named == nullptr)
        return 2;
    std::wstring record = named;
    if (record.ends_with(L'\\'))
        record += std::to_wstring(GetCurrentProcessId()) + L".txt";
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string lines;
    for (int i = 1; i < count; ++i) {
        char buffer[4096];
        int size = WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, buffer, sizeof buffer, nullptr, nullptr);
        lines.append(buffer, size > 0 ? size - 1 : 0);
        lines += '\n';
    }
    write_to_inherited_probe(); // before the record, which tells the starter this program is done
    LocalFree(arguments);
    // Written under another name and renamed, so a reader never sees half of it.
    std::wstring partial = record + L".partial";
    FILE* file = _wfopen(partial.c_str(), L"wb");
    if (file == nullptr)
        return 1;
    std::fwrite(lines.data(), 1, lines.size(), file);
    std::fclose(file);
    return MoveFileExW(partial.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
