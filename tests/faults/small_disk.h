#pragma once

// Small file systems that a test makes full or read-only on purpose: tmpfs mounts in a mount namespace
// of the test program's own (and a user namespace when it is not run by root), so nothing of the
// machine's is touched and no privilege is needed.

#include <cstdint>
#include <filesystem>

namespace quillory::fault_test {

// From main, before any thread starts: moves the process into namespaces where it may mount.
void enter_own_mounts();

class SmallDisk {
  public:
    // Mounts an empty tmpfs of that many bytes on the folder, which is created first.
    SmallDisk(std::filesystem::path folder, std::uint64_t bytes);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

    const std::filesystem::path& folder() const { return m_folder; }

    // Writes a filler file until not one more byte fits.
    void fill();
    // Fills, then frees about that many bytes again (whole pages).
    void leave(std::uint64_t bytes);
    // Removes the filler.
    void make_room();
    void set_read_only(bool read_only);

  private:
    std::filesystem::path filler() const { return m_folder / ".filler"; }

    std::filesystem::path m_folder;
    std::uint64_t m_bytes;
};

} // namespace quillory::fault_test
