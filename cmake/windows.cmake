# What the Windows build takes from the system instead of Debian's Linux libraries.

# The program's icon, version and manifest are a resource script (packaging/windows).
enable_language(RC)

# nlohmann/json is headers alone; only its own folder is put on the include path, since /usr/include
# holds the host's C library.
set(host_json_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_json_headers})
file(CREATE_LINK /usr/include/nlohmann ${host_json_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${host_json_headers})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# Windows 10 and later.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# Files of 2 GiB and more: a 64-bit off_t and stat size.
add_compile_definitions(_FILE_OFFSET_BITS=64)
