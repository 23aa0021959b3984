// Installing the tool kit onto a file system that fills up: the download or the unpack fails with its
// text, the kit installed before stays and passes the kit check, and the download folder goes.

#include "small_disk.h"
#include "support/whole_file.h"
#include "tools/tool_pack_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace quillory;
using fault_test::SmallDisk;
namespace fs = std::filesystem;

namespace {

class FullDiskKit : public test_support::ToolPackTest {
  protected:
    void TearDown() override {
        m_disk.reset();
        ToolPackTest::TearDown();
    }

    // The tools folder on a disk of its own, holding a kit installed before.
    SmallDisk& tools_disk(std::uint64_t bytes) {
        m_disk = std::make_unique<SmallDisk>(tools_folder(), bytes);
        write_kit(tools_folder() / "clipping-2");
        return *m_disk;
    }

    void expect_old_kit_kept() {
        EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
        EXPECT_EQ(fs::file_size(tools_folder() / "clipping-2/bin/ffmpeg"),
                  std::string("#!/bin/sh\necho ffmpeg\n").size());
        EXPECT_EQ(call("state")["have"], true);
        EXPECT_EQ(call("state")["busy"], false);
    }

    std::unique_ptr<SmallDisk> m_disk;
};

nlohmann::json end_report(const std::string& error) {
    return {{"error", error}, {"have", true}, {"id", "clip"}};
}

} // namespace

TEST_F(FullDiskKit, APieceThatDoesNotFitStopsTheDownload) {
    serve_kit_pack();
    tools_disk(4 << 20).fill();
    start_app();
    call("get");
    EXPECT_EQ(wait_for_end_report(),
              end_report("the download stopped. Check your internet connection and try again"));
    expect_old_kit_kept();
}

TEST_F(FullDiskKit, APackThatDoesNotFitEndsWithTheSystemText) {
    serve_kit_pack();
    // Room for the first piece, but not for it and its copy in the pack.
    auto piece = fs::file_size(piece_path(0));
    tools_disk(4 << 20).leave(piece + piece / 2);
    start_app();
    call("get");
    EXPECT_EQ(wait_for_end_report(), end_report("No space left on device"));
    expect_old_kit_kept();
}

TEST_F(FullDiskKit, AKitThatDoesNotUnpackEndsWithTheUnpackText) {
    // A small pack that unpacks into far more than the disk holds.
    auto kit = tools_folder().parent_path() / "big-kit";
    write_kit(kit);
    {
        std::ofstream model(kit / "speech/model.bin", std::ios::binary);
        model << std::string(16 << 20, '\0');
    }
    auto pack = tools_folder().parent_path() / "big-kit.tgz";
    ASSERT_EQ(std::system(("tar -czf '" + pack.string() + "' -C '" + kit.string() + "' .").c_str()), 0);
    serve_pack(test_support::read_file(pack));
    tools_disk(4 << 20);
    start_app();
    call("get");
    EXPECT_EQ(wait_for_end_report(),
              end_report("the tool could not be unpacked. Check that there is free space on this Mac"));
    expect_old_kit_kept();
}
