// The built program as Windows shows it, read from the file the way Explorer and the loader read it:
// the icon group and its images, the version resource and the application manifest.

#include "base/text_win32.h"
#include "config/product.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>

using namespace quillory;

namespace {

// The file's resources, mapped as data: nothing of the program runs.
struct ProgramResources : ::testing::Test {
    void SetUp() override {
        module = LoadLibraryExW(base::wide_from_utf8(QUILLORY_PROGRAM).c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << "cannot open " << QUILLORY_PROGRAM;
    }
    // This runs even when the assertion in SetUp has failed, so the module may be null.
    void TearDown() override {
        if (module != nullptr)
            FreeLibrary(module);
    }

    // The view points into the mapped file and is valid until TearDown frees the module. A
    // resource that is not found gives an empty view, which the callers' size checks turn into a
    // failure. Nothing has to be released after LoadResource.
    std::string_view resource(const wchar_t* type, WORD id) const {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
        if (found == nullptr)
            return {};
        return {static_cast<const char*>(LockResource(LoadResource(module, found))),
                SizeofResource(module, found)};
    }

    HMODULE module = nullptr;
};

// The icon group's directory as the resource stores it.
#pragma pack(push, 2)
struct IconGroupEntry {
    // Packed to two bytes, an entry takes 14: four single bytes, two words, the DWORD and the id.
    // Default alignment would pad it to 16, and every entry after the first would be read from the
    // wrong place. The id names the RT_ICON resource that holds the image.
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD size;
    WORD id;
};
// A header of 6 bytes, followed by as many entries as count says; the array of one only marks
// where they begin.
struct IconGroup {
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST_F(ProgramResources, FirstIconGroupHoldsEverySizeWindowsShows) {
    std::string_view group = resource(RT_GROUP_ICON, 1);
    // At least the header and one entry, 20 bytes, must be there before count is read.
    ASSERT_GE(group.size(), sizeof(IconGroup));
    const auto* directory = reinterpret_cast<const IconGroup*>(group.data());
    // The exact size also bounds the loop: four entries make 6 + 4 * 14 = 62 bytes, so no index
    // below count reaches past the resource.
    ASSERT_EQ(group.size(), 6 + directory->count * sizeof(IconGroupEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < directory->count; ++i) {
        const IconGroupEntry& entry = directory->entries[i];
        int size = entry.width == 0 ? 256 : entry.width; // 0 stands for 256
        sizes.insert(size);
        EXPECT_EQ(entry.bits, 32) << size << " pixels";
        std::string_view image = resource(RT_ICON, entry.id);
        // A missing image comes back empty and stops the test here, before its bytes are handed to
        // Windows.
        ASSERT_EQ(image.size(), entry.size) << size << " pixels";
        // Windows draws the largest from PNG; every image must be one it can make an icon of.
        if (size == 256) {
            EXPECT_EQ(image.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
        }
        // The size is passed explicitly, so that the icon is made at the entry's own size. The
        // cast only satisfies the parameter's type.
        HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                              DWORD(image.size()), TRUE, 0x00030000, size, size, 0);
        EXPECT_NE(icon, nullptr) << size << " pixels";
        if (icon != nullptr)
            DestroyIcon(icon);
    }
    // Compared as a whole set: an extra size fails as much as a missing one, while the order in
    // the group does not matter.
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
}

TEST_F(ProgramResources, VersionNamesTheProductItsMakerAndTheBuildsVersion) {
    std::wstring path = base::wide_from_utf8(QUILLORY_PROGRAM);
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_NE(size, 0u);
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

    // VerQueryValueW hands out pointers into data rather than copies, so data must outlive fixed
    // and the texts read below.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two parts of the version, the earlier in its high word: 1.2.3 is stored as
    // 0x00010002 and 0x00030000. The fourth part is checked on its own, since the configured
    // version has only three.
    std::string fixed_version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(fixed_version, config::version);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    const std::pair<const wchar_t*, std::string> expected[] = {
        {L"ProductName", std::string(config::product_name)},
        {L"CompanyName", QUILLORY_COMPANY},
        {L"FileDescription", std::string(config::package_description)},
        {L"ProductVersion", std::string(config::version)},
        {L"FileVersion", std::string(config::version)},
        {L"OriginalFilename", "quillory.exe"},
    };
    for (const auto& [key, value] : expected) {
        wchar_t* text = nullptr;
        // The texts sit in a table named by language and code page in hexadecimal: 0409 is US
        // English and 04B0 is 1200, Unicode. A resource compiled under another pair would not be
        // found, even with the right texts.
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        // An assertion, because text stays null when the key is missing and is read on the next
        // line.
        ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
            << base::utf8_from_wide(key);
        EXPECT_EQ(base::utf8_from_wide(text), value) << base::utf8_from_wide(key);
    }
}

TEST_F(ProgramResources, ManifestAsksForPerMonitorV2OnWindows10WithTheUsersOwnRights) {
    // Copied into a string, so the searches below do not depend on the mapping.
    std::string manifest(resource(RT_MANIFEST, 1));
    ASSERT_FALSE(manifest.empty()) << "no application manifest";
    // These are plain text searches, not XML parsing: a change of attribute order, quotes or
    // spacing in the manifest fails them even if its meaning stays the same. The last two begin at
    // the closing bracket, so the attributes of those tags are free.
    for (const char* wanted : {
             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
             // Windows 10 and 11
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
             ">PerMonitorV2, PerMonitor</dpiAwareness>",
             ">true/pm</dpiAware>",
         })
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
    // The identity names the program and its version, as the loader reads them.
    EXPECT_NE(manifest.find("name=\"" + std::string(config::identifier) + "\" version=\"" +
                            std::string(config::version) + ".0\""),
              std::string::npos);
}

} // namespace
