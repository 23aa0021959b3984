// Stands in for the shell that runs the clipping engine: says its process id on its output, as one
// line, and then runs until it is ended, as an engine busy with a long step does.

#include <windows.h>

#include <string>

int main() {
    const std::string line = std::to_string(GetCurrentProcessId()) + "\n";
    DWORD wrote = 0;
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &wrote,
                   nullptr))
        return 1;
    Sleep(INFINITE);
    return 0;
}
