/*
 * Gives tests a real file system that can run full or turn read-only. The process first moves into
 * its own mount namespace; a SmallDisk then mounts a tmpfs of limited size on a folder and
 * detaches it when destroyed. The namespace step has to come first, while there is a single
 * thread, because unshare refuses a new user namespace to a threaded process. Free space is
 * steered through one filler file, which is grown to the limit, cut back by whole pages or
 * deleted.
 */
#include "small_disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace quillory::fault_test {

namespace {

void write_proc(const char* path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    // Pushes the text to the kernel now, so that a refused write shows in the check below and not
    // unseen in the destructor.
    file.flush();
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path);
        std::exit(1);
    }
}

std::string size_option(std::uint64_t bytes) {
    return "size=" + std::to_string(bytes) + ",mode=0755";
}

} // namespace

void enter_own_mounts() {
    // Both ids are read before unshare: inside a new user namespace without a map, getuid and
    // getgid give the overflow id instead.
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    // Root needs only a mount namespace; anyone else becomes root of a user namespace of their own.
    int flags = CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER);
    if (::unshare(flags) != 0) {
        std::fprintf(stderr, "cannot enter namespaces of its own: %s\n", std::strerror(errno));
        std::exit(1);
    }
    if (uid != 0) {
        // Without privileges in the parent namespace, the kernel accepts a gid_map only after
        // setgroups is denied, so this order matters. For uid 1000 the map reads "0 1000 1": root
        // inside is 1000 outside, for one id.
        write_proc("/proc/self/setgroups", "deny");
        write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // Mounts made here stay here.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "cannot make the mounts private: %s\n", std::strerror(errno));
        std::exit(1);
    }
}

SmallDisk::SmallDisk(std::filesystem::path folder, std::uint64_t bytes)
    : m_folder(std::move(folder)), m_bytes(bytes) {
    std::filesystem::create_directories(m_folder);
    if (::mount("quillory-fault", m_folder.c_str(), "tmpfs", 0, size_option(bytes).c_str()) != 0)
        ADD_FAILURE() << "cannot mount a tmpfs on " << m_folder << ": " << std::strerror(errno);
}

SmallDisk::~SmallDisk() {
    ::umount2(m_folder.c_str(), MNT_DETACH);
}

void SmallDisk::fill() {
    // Appending without truncating lets a second fill continue after what leave kept.
    int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    std::string block(64 * 1024, 'f');
    for (;;) {
        // A short write is no error: the loop goes on until a write fails outright, which must be
        // with ENOSPC.
        ssize_t written = ::write(fd, block.data(), block.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            EXPECT_EQ(errno, ENOSPC);
            break;
        }
    }
    ::close(fd);
}

void SmallDisk::leave(std::uint64_t bytes) {
    fill();
    std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    auto size = std::filesystem::file_size(filler());
    // Rounds up to whole pages, since tmpfs hands out space by the page: with 4096-byte pages,
    // 5000 becomes 8192.
    std::uint64_t freed = (bytes + page - 1) / page * page;
    // Both are unsigned, so a filler smaller than the cut would wrap round to a huge new size.
    ASSERT_GE(size, freed);
    std::filesystem::resize_file(filler(), size - freed);
}

void SmallDisk::make_room() {
    std::filesystem::remove(filler());
}

void SmallDisk::set_read_only(bool read_only) {
    // A remount changes the existing mount in place, so the files on it stay.
    unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
    ASSERT_EQ(::mount(nullptr, m_folder.c_str(), nullptr, flags, size_option(m_bytes).c_str()), 0)
        << std::strerror(errno);
}

} // namespace quillory::fault_test
