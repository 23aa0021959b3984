// Stands in for a helper program (rundll32, Explorer): writes the arguments it was started with, as a
// C program would split them, one a line in UTF-8, to the file that QUILLORY_RECORD names; when that
// ends in a backslash, to a file of the run's own in that folder, so that no run hides another.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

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
