/*
 * Checks how the home, application data and downloads folders follow from the environment. The
 * fixture points HOME at a temporary folder and clears two XDG variables, so a test starts from
 * the defaults and sets only what it needs. These variables belong to the whole process, so
 * TearDown puts them back.
 */
#include "base/folders.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using namespace quillory::base;

namespace {

// Points HOME and the XDG variables at a fresh folder for one test, and puts them back after.
class FolderEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, distinct from one set to an empty string, so
            // that TearDown unsets it again.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", m_home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    quillory::test_support::TempFolder m_temp{"home"};
    // Initialised from m_temp, so it must stay declared after it.
    const fs::path m_home = m_temp.path();
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace

TEST_F(FolderEnvironment, AppDataFollowsXdgDataHome) {
    EXPECT_EQ(app_data_folder(), m_home / ".local/share/dev.quillory.desktop");
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(app_data_folder(), fs::path("/srv/data/dev.quillory.desktop"));
    // A relative value is not a valid XDG setting and is ignored.
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(app_data_folder(), m_home / ".local/share/dev.quillory.desktop");
}

TEST_F(FolderEnvironment, DownloadsComesFromUserDirsAndMustExist) {
    EXPECT_EQ(downloads_folder(), std::nullopt);
    fs::create_directories(m_home / "Downloads");
    EXPECT_EQ(downloads_folder(), m_home / "Downloads");

    fs::create_directories(m_home / ".config");
    fs::create_directories(m_home / "Telechargements");
    // The stream is a temporary that closes at the end of this statement, so the text is written
    // out before downloads_folder is asked again.
    std::ofstream(m_home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs\n"
                                                     << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                     << "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n";
    // Downloads still exists here, so the entry in the file wins over the default name, with its
    // $HOME expanded.
    EXPECT_EQ(downloads_folder(), m_home / "Telechargements");
}

TEST_F(FolderEnvironment, NothingIsKnownWithoutAHome) {
    // SetUp has already cleared XDG_DATA_HOME, which could otherwise name the data folder without
    // a home.
    unsetenv("HOME");
    EXPECT_EQ(home_folder(), std::nullopt);
    EXPECT_EQ(app_data_folder(), std::nullopt);
    EXPECT_EQ(downloads_folder(), std::nullopt);
}
