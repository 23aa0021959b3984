/*
 * Checks the decisions made for a window's navigations and downloads, mostly as tables of input
 * and expected answer. Navigation is judged from the address alone. A download gets a name, then a
 * free path in the Downloads folder, and at its end a toast text. The numbering cases use a real
 * temporary folder, because files already on disk count as taken names.
 */
#include "base/paths.h"
#include "shell/download_rule.h"
#include "shell/navigation_rule.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::shell;

TEST(NavigationRule, OnlyTheFigmaSignInAddressGoesToTheBrowser) {
    struct Case {
        const char* url;
        NavigationDecision expected;
    };
    // The path keeps its case and its trailing slash counts, so /OAUTH and /oauth/ are allowed. A
    // blob: address has the scheme blob, whatever address follows it.
    const Case cases[] = {
        {"https://www.figma.com/oauth", NavigationDecision::HandOffToBrowser},
        {"https://www.figma.com/oauth?client_id=1&state=x", NavigationDecision::HandOffToBrowser},
        {"https://www.figma.com/oauth#top", NavigationDecision::HandOffToBrowser},
        {"https://user@www.figma.com:8443/oauth?x", NavigationDecision::HandOffToBrowser},
        {"https://u:p@www.figma.com:99/oauth#y?z", NavigationDecision::HandOffToBrowser},
        // Parsing puts the scheme and the host in lower case.
        {"HTTPS://WWW.Figma.COM/oauth", NavigationDecision::HandOffToBrowser},
        {"https://www.figma.com/oauth/", NavigationDecision::Allow},
        {"https://www.figma.com/oauth/more", NavigationDecision::Allow},
        {"https://www.figma.com/oauthx", NavigationDecision::Allow},
        {"https://www.figma.com/", NavigationDecision::Allow},
        {"http://www.figma.com/oauth", NavigationDecision::Allow},
        {"https://figma.com/oauth", NavigationDecision::Allow},
        {"https://www.figma.com.evil.example/oauth", NavigationDecision::Allow},
        {"https://www.figma.com.example/oauth", NavigationDecision::Allow},
        {"https://evilwww.figma.com/oauth", NavigationDecision::Allow},
        {"https://evil.example/oauth?https://www.figma.com/oauth", NavigationDecision::Allow},
        {"https://www.figma.com/OAUTH", NavigationDecision::Allow},
        {"https://[::1]:8080/oauth", NavigationDecision::Allow},
        {"about:blank", NavigationDecision::Allow},
        {"blob:https://www.figma.com/oauth", NavigationDecision::Allow},
        {"data:text/html,https://www.figma.com/oauth", NavigationDecision::Allow},
        {"no scheme here", NavigationDecision::Allow},
        {":empty", NavigationDecision::Allow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide_navigation(c.url, "www.figma.com"), c.expected) << c.url;
}

// The last part of the proposed path wins; an empty or unusable one falls through to the last part
// of the address's path, and that to the fixed name.
TEST(DownloadRule, NamesTheFileFromTheProposalTheAddressOrTheFallback) {
    struct Case {
        std::optional<std::filesystem::path> proposed;
        const char* url;
        const char* expected;
    };
    // Query and fragment are cut off before the last slash is looked for: /x#y/z?q gives x, not z.
    // Percent escapes stay as written, so %20 does not become a space. blob: and data: addresses
    // give no name even when they contain slashes.
    const Case cases[] = {
        {"report.pdf", "https://app.example/files/ignored.bin", "report.pdf"},
        {"/tmp/somewhere/else/report.pdf", "https://app.example/x", "report.pdf"},
        {std::nullopt, "https://app.example/files/my%20clip%2Bfinal.mp4?download=1#x",
         "my%20clip%2Bfinal.mp4"},
        {"", "https://app.example/a/b.txt", "b.txt"},
        {std::nullopt, "https://u:p@app.example:99/x#y/z?q", "x"},
        {std::nullopt, "http://[::1]:8080/files/clip.mp4", "clip.mp4"},
        {std::nullopt, "blob:https://app.example/2f0c5d7e-1111-2222-3333-444455556666", "Quillory export"},
        {std::nullopt, "data:text/plain;base64,aGVsbG8=", "Quillory export"},
        {std::nullopt, "https://app.example/files/", "Quillory export"},
        {std::nullopt, "https://app.example", "Quillory export"},
        {std::nullopt, "about:blank", "Quillory export"},
        {std::nullopt, "not an address", "Quillory export"},
        // Names that would lead out of the Downloads folder count as no name.
        {"..", "https://app.example/files/..", "Quillory export"},
        {"/tmp/dir/", "https://app.example/files/.", "Quillory export"},
    };
    for (const auto& c : cases) {
        platform::DownloadStart start{c.proposed, c.url};
        EXPECT_EQ(download_file_name(start), c.expected) << c.url;
    }
}

TEST(DownloadRule, DestinationIsInTheDownloadsFolderOrLeftToTheWebView) {
    // The proposed folder is dropped and only song.mp3 is kept.
    platform::DownloadStart start{std::filesystem::path("/var/cache/web/song.mp3"),
                                  "https://app.example/song"};
    EXPECT_EQ(download_destination(std::filesystem::path("/home/ann/Downloads"), start),
              std::filesystem::path("/home/ann/Downloads/song.mp3"));
    // Without a Downloads folder there is no destination, even though a name is known.
    EXPECT_EQ(download_destination(std::nullopt, start), std::nullopt);
}

// A Downloads folder of the test's own, holding the named files.
class DownloadsFolder {
  public:
    // The names are UTF-8 and go through path_from_utf8, since a plain char string may be read in
    // another encoding on Windows. m_folder is already made when this body runs.
    explicit DownloadsFolder(std::initializer_list<const char*> names) {
        for (const char* name : names)
            test_support::write_file(m_folder.path() / base::path_from_utf8(name), "kept");
    }
    const std::filesystem::path& path() const { return m_folder.path(); }

  private:
    // Owns the folder: it and its files go when this object does, so each case below starts with
    // only its own files.
    test_support::TempFolder m_folder{"downloads"};
};

// The number goes before the last extension and counts up from 1 until a name is neither on disk
// nor in the set of running downloads.
TEST(DownloadRule, ANameAlreadyThereOrTakenByARunningDownloadGetsTheNextNumber) {
    struct Case {
        // Both lists view arrays that live as long as the cases table; a Case copied out to
        // outlive it would dangle.
        std::initializer_list<const char*> there;
        std::initializer_list<const char*> running;
        const char* proposed;
        const char* expected;
    };
    // With report.pdf, (1) and (2) there, the first free name is report (3).pdf. Only the last
    // extension is split off, so archive.tar.gz becomes archive.tar (1).gz, and a name without one
    // gets its number at the end.
    const Case cases[] = {
        {{}, {}, "report.pdf", "report.pdf"},
        {{"report.pdf"}, {}, "report.pdf", "report (1).pdf"},
        {{"report.pdf", "report (1).pdf", "report (2).pdf"}, {}, "report.pdf", "report (3).pdf"},
        // A gap is used again.
        {{"report.pdf", "report (2).pdf"}, {}, "report.pdf", "report (1).pdf"},
        {{}, {"report.pdf"}, "report.pdf", "report (1).pdf"},
        {{"report.pdf"}, {"report (1).pdf"}, "report.pdf", "report (2).pdf"},
        {{"Quillory export"}, {}, "", "Quillory export (1)"},
        {{"archive.tar.gz"}, {}, "archive.tar.gz", "archive.tar (1).gz"},
        {{"Überblick.txt"}, {}, "Überblick.txt", "Überblick (1).txt"},
        // Another name's file is no reason to number this one.
        {{"report.pdf"}, {}, "report.txt", "report.txt"},
    };
    for (const auto& c : cases) {
        DownloadsFolder folder(c.there);
        // Full paths, as the destination is compared whole. These files are not written to disk,
        // so only this set can make their names taken.
        std::set<std::filesystem::path> running;
        for (const char* name : c.running)
            running.insert(folder.path() / base::path_from_utf8(name));
        // The address ends in a slash and offers no name, so the empty proposal reaches the
        // fallback.
        platform::DownloadStart start{base::path_from_utf8(c.proposed), "https://app.example/files/"};
        EXPECT_EQ(download_destination(folder.path(), start, running),
                  folder.path() / base::path_from_utf8(c.expected))
            << c.proposed;
    }
}

// The toast shows the file's name without its folder, as unescaped UTF-8; a path with no usable
// name is called "file".
TEST(DownloadRule, ToastNamesTheSavedFileOrSaysItDidNotFinish) {
#ifdef _WIN32
    const std::string unicode_name = "Ünïcode \"q\".txt"; // a backslash separates folders there
#else
    // A backslash is an ordinary character in a name here, so it must not cut the name short.
    const std::string unicode_name = "Ünïcode \"q\" \\.txt";
#endif
    EXPECT_EQ(download_toast(true, base::path_from_utf8("/home/ann/Downloads/" + unicode_name)),
              "Saved to Downloads: " + unicode_name);
    // The trailing slash leaves an empty file name.
    EXPECT_EQ(download_toast(true, std::filesystem::path("/home/ann/Downloads/")),
              "Saved to Downloads: file");
#ifndef _WIN32
    // Windows names are UTF-16 and always have a UTF-8 form.
    EXPECT_EQ(download_toast(true, std::filesystem::path("/home/ann/Downloads/bad\xff\xfe.bin")),
              "Saved to Downloads: file");
#endif
    // Success without a path counts as unfinished, as there is no file to name.
    EXPECT_EQ(download_toast(true, std::nullopt), "The download did not finish");
    // A failure outweighs a known path.
    EXPECT_EQ(download_toast(false, std::filesystem::path("/home/ann/Downloads/a.txt")),
              "The download did not finish");
}
