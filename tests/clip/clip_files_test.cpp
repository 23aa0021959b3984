/*
 * Drives clip_put, clip_read, clip_reveal and clip_pick as named calls to a running app, and
 * checks both the answers and the files on disk. Each test builds its own ClipApp and starts it
 * before the first call. Uploads and reads work on files in a job's folder, reveals on saved clips
 * in Movies/Quillory Clips. Reveals and file dialogs end at a platform object that records the
 * requests and gives the answers a test has set up.
 */
#include "clip_fixture.h"
#include "support/whole_file.h"

#include "base/base64.h"

#include <gtest/gtest.h>

#include <future>

using namespace quillory;
using clip_test::ClipApp;
namespace fs = std::filesystem;

namespace {

// One text serves for a missing file, a folder and a path that leads out of the job folder, so an
// answer does not tell which it was.
const std::string gone = "that clip is gone. Find the clips again";

// Byte i is (i * 131 + i / 977) mod 256: 0, 131, 6 and so on. The second term adds one more at
// every 977th byte, which breaks up the 256-byte cycle of the first, so a piece taken from a wrong
// offset tends to show.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return bytes;
}

platform::Answer put(ClipApp& clip, const std::string& job, std::string_view bytes, bool first) {
    return clip.call("clip_put", {{"job", job}, {"data", base::base64_encode(bytes)}, {"first", first}});
}

platform::Answer read(ClipApp& clip, const std::string& job, const std::string& file, std::uint64_t offset) {
    return clip.call("clip_read", {{"job", job}, {"file", file}, {"offset", offset}});
}

} // namespace

TEST(ClipPut, AssemblesChunksAndStartsOverOnAFirstChunk) {
    ClipApp clip;
    clip.start();
    auto upload = clip.home().job_folder("abcd") / "upload.mp4";

    // Without a first chunk there is no file to append to, and the refused call must not create
    // one.
    auto missing = put(clip, "abcd", "later", false);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text, "No such file or directory");
    EXPECT_FALSE(fs::exists(upload));

    ASSERT_TRUE(put(clip, "abcd", "one,", true).ok());
    ASSERT_TRUE(put(clip, "abcd", "two,", false).ok());
    ASSERT_TRUE(put(clip, "abcd", "", false).ok());
    EXPECT_EQ(test_support::read_file(upload), "one,two,");
    ASSERT_TRUE(put(clip, "abcd", "again", true).ok());
    EXPECT_EQ(test_support::read_file(upload), "again");

    EXPECT_EQ(put(clip, "abc", "x", true).error().text, "unknown job");
    EXPECT_EQ(put(clip, "ABCD", "x", true).error().text, "unknown job");
    // Decoding is strict: "abc" and "YQ" lack padding, "ab c=" holds a space, "!!!!" is outside
    // the alphabet, and "YR==" leaves non-zero bits after its one byte, where "YQ==" would be the
    // proper form of "a".
    for (const char* bad : {"abc", "ab c=", "YQ", "YR==", "!!!!"}) {
        auto answer = clip.call("clip_put", {{"job", "abcd"}, {"data", bad}, {"first", false}});
        ASSERT_FALSE(answer.ok()) << bad;
        EXPECT_EQ(answer.error().text, "bad data") << bad;
    }
    EXPECT_EQ(test_support::read_file(upload), "again");
}

TEST(ClipPut, AcceptsExactlyFourGibibytesAndNoMore) {
    ClipApp clip;
    clip.start();
    auto upload = clip.home().job_folder("abcd") / "upload.mp4";
    ASSERT_TRUE(put(clip, "abcd", "", true).ok());
    // A sparse file three bytes short of the limit costs no disk space.
    fs::resize_file(upload, 4294967296 - 3);

    // Four bytes on top of 4294967293 would make 4294967297, one too many; the chunk is refused
    // whole, with none of it written.
    auto too_large = put(clip, "abcd", "four", false);
    ASSERT_FALSE(too_large.ok());
    EXPECT_EQ(too_large.error().text, "the video is too large");
    EXPECT_EQ(fs::file_size(upload), 4294967296 - 3);

    ASSERT_TRUE(put(clip, "abcd", "end", false).ok());
    EXPECT_EQ(fs::file_size(upload), 4294967296);
    EXPECT_EQ(put(clip, "abcd", "x", false).error().text, "the video is too large");
    EXPECT_EQ(fs::file_size(upload), 4294967296);
    fs::remove(upload);
}

TEST(ClipRead, ReadsFilesOfTheJobFolderInChunks) {
    ClipApp clip;
    clip.start();
    auto folder = clip.home().job_folder("abcd");
    // One read answers at most 3145728 bytes: the first file fills a single chunk, the second
    // leaves 1000 bytes for another.
    const auto exact = pattern(3145728);
    const auto longer = pattern(3145728 + 1000);
    test_support::write_file(folder / "c1.media.mp4", exact);
    test_support::write_file(folder / "canvas/c1 final.mp4", longer);
    const auto partial = pattern(2000000); // ends inside the chunk, not at a boundary of its pieces
    test_support::write_file(folder / "c2.media.mp4", partial);

    EXPECT_EQ(*read(clip, "abcd", "c1.media.mp4", 0), base::base64_encode(exact));
    // At or past the end the answer is an empty string, not an error. UINT64_MAX lies beyond the
    // signed 64-bit range, so an offset turned into a signed number would come out as -1.
    EXPECT_EQ(*read(clip, "abcd", "c1.media.mp4", 3145728), "");
    EXPECT_EQ(*read(clip, "abcd", "c1.media.mp4", 1ull << 62), "");
    EXPECT_EQ(*read(clip, "abcd", "c1.media.mp4", UINT64_MAX), "");
    EXPECT_EQ(*read(clip, "abcd", "canvas/c1 final.mp4", 0), base::base64_encode(longer.substr(0, 3145728)));
    EXPECT_EQ(*read(clip, "abcd", "canvas/c1 final.mp4", 3145728),
              base::base64_encode(longer.substr(3145728)));
    EXPECT_EQ(*read(clip, "abcd", "canvas/c1 final.mp4", 5), base::base64_encode(longer.substr(5, 3145728)));
    EXPECT_EQ(*read(clip, "abcd", "c2.media.mp4", 0), base::base64_encode(partial));
    EXPECT_EQ(*read(clip, "abcd", "c2.media.mp4", 1999999), base::base64_encode(partial.substr(1999999)));

    // Two reads at once answer independently.
    auto first = std::async(std::launch::async, [&] { return read(clip, "abcd", "c1.media.mp4", 7); });
    auto second =
        std::async(std::launch::async, [&] { return read(clip, "abcd", "canvas/c1 final.mp4", 3145728); });
    EXPECT_EQ(*first.get(), base::base64_encode(exact.substr(7)));
    EXPECT_EQ(*second.get(), base::base64_encode(longer.substr(3145728)));
}

TEST(ClipRead, RefusesEverythingOutsideTheJobFolder) {
    ClipApp clip;
    clip.start();
    auto folder = clip.home().job_folder("abcd");
    test_support::write_file(folder / "c1.media.mp4", "media");
    test_support::write_file(clip.home().job_folder("efgh") / "c1.media.mp4", "other job");
    test_support::write_file(clip.home().path() / "secret.txt", "secret");
    fs::create_symlink(clip.home().path() / "secret.txt", folder / "outside.mp4");
    fs::create_symlink("c1.media.mp4", folder / "inside.mp4");
    // The job folder's name is a prefix of this one's: being inside is about whole components.
    test_support::write_file(clip.home().job_folder("abcde") / "c1.media.mp4", "longer sibling");
    fs::create_symlink(clip.home().job_folder("abcde") / "c1.media.mp4", folder / "sibling.mp4");

    // Paths are refused for their form as well: "./c1.media.mp4", "canvas/../c1.media.mp4" and the
    // absolute path all name the readable file itself.
    const std::string refused[] = {
        "../efgh/c1.media.mp4",
        "../../../../secret.txt",
        "./c1.media.mp4",
        "canvas/../c1.media.mp4",
        (folder / "c1.media.mp4").string(),
        "outside.mp4",
        "sibling.mp4",
        "canvas",
        "",
        "missing.mp4",
        "c1.media.mp4/",
    };
    // With the folder there, "canvas" is refused for being a folder, and "canvas/../c1.media.mp4"
    // cannot fail merely because a component is missing.
    fs::create_directory(folder / "canvas");
    for (const auto& file : refused) {
        auto answer = read(clip, "abcd", file, 0);
        ASSERT_FALSE(answer.ok()) << file;
        EXPECT_EQ(answer.error().text, gone) << file;
    }
    // A link that stays inside the folder is followed.
    EXPECT_EQ(*read(clip, "abcd", "inside.mp4", 0), base::base64_encode("media"));
    // "abc" fails the check of the id's form; "nojob" passes it and fails only because there is no
    // such file.
    EXPECT_EQ(read(clip, "abc", "c1.media.mp4", 0).error().text, "unknown job");
    EXPECT_EQ(read(clip, "nojob", "c1.media.mp4", 0).error().text, gone);
}

TEST(ClipReveal, HandsTheCanonicalPathOfASavedClipToThePlatform) {
    ClipApp clip;
    clip.start();
    auto clips = clip.home().path() / "Movies/Quillory Clips";
    test_support::write_file(clips / "Big 'moment' #1.mp4", "clip");

    // The detour through ".." must be resolved before the platform gets the path, while the
    // spaces, quotes and # in the name arrive unchanged.
    auto answer =
        clip.call("clip_reveal", {{"path", (clips / "../Quillory Clips/Big 'moment' #1.mp4").string()}});
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    EXPECT_EQ(*answer, nullptr);
    EXPECT_EQ(clip.running().platform().revealed_files(),
              std::vector<fs::path>{clips / "Big 'moment' #1.mp4"});
}

TEST(ClipReveal, AnswersThePlatformsTextWhenNothingCanStart) {
    ClipApp clip;
    clip.start();
    clip.running().platform().refuse_reveals("No such file or directory");
    auto clips = clip.home().path() / "Movies/Quillory Clips";
    test_support::write_file(clips / "a.mp4", "clip");
    // The file exists, so this text can only be the platform's own, passed on as it is.
    EXPECT_EQ(clip.call("clip_reveal", {{"path", (clips / "a.mp4").string()}}).error().text,
              "No such file or directory");
}

TEST(ClipReveal, RefusesFilesOutsideTheClipsFolder) {
    ClipApp clip;
    clip.start();
    auto job_file = clip.home().job_folder("abcd") / "c1.media.mp4";
    test_support::write_file(job_file, "media");

    // Before anything was saved the clips folder is missing, and every reveal is refused.
    EXPECT_EQ(clip.call("clip_reveal", {{"path", job_file.string()}}).error().text,
              "No such file or directory");
    auto clips = clip.home().path() / "Movies/Quillory Clips";
    test_support::write_file(clips / "a.mp4", "clip");
    fs::create_symlink(job_file, clips / "link.mp4");
    auto sibling = clips.parent_path() / "Quillory Clips old/b.mp4";
    test_support::write_file(sibling, "clip beside the folder");
    // link.mp4 lies in the clips folder but leads to the job file; the folder itself is no clip,
    // however it is spelled; and "Quillory Clips old" shares only the beginning of its name with
    // the folder.
    for (const auto& path : {job_file, clips / "link.mp4", clips, clips / ".." / "Quillory Clips", sibling}) {
        auto answer = clip.call("clip_reveal", {{"path", path.string()}});
        ASSERT_FALSE(answer.ok()) << path;
        EXPECT_EQ(answer.error().text, "that is not one of your clips") << path;
    }
    // A missing file inside the folder gets the system's text rather than the refusal.
    EXPECT_EQ(clip.call("clip_reveal", {{"path", (clips / "gone.mp4").string()}}).error().text,
              "No such file or directory");
    EXPECT_TRUE(clip.running().platform().revealed_files().empty());
}

TEST(ClipPick, RemembersEachChoiceUnderANewId) {
    ClipApp clip;
    clip.start();
    auto& platform = clip.running().platform();
    // Dialog answers are used in the order queued; nullopt stands for a dialog closed without a
    // choice and makes clip_pick answer null.
    platform.queue_open_answer(std::nullopt);
    platform.queue_open_answer(fs::path("/videos/a.mp4"));
    platform.queue_open_answer(fs::path("/videos/a.mp4"));

    EXPECT_EQ(*clip.call("clip_pick"), nullptr);
    auto first = clip.call("clip_pick");
    auto second = clip.call("clip_pick");
    ASSERT_TRUE(first.ok() && second.ok());
    // The id is all the caller gets; the path stays in the app's state, where find_pick looks it
    // up.
    EXPECT_EQ(first->size(), 1u);
    std::string first_id = (*first)["id"], second_id = (*second)["id"];
    EXPECT_EQ(first_id.size(), 32u);
    EXPECT_NE(first_id, second_id);
    auto& state = clip.running().app().state<clip::Clip>();
    EXPECT_EQ(state.find_pick(first_id), fs::path("/videos/a.mp4"));
    EXPECT_EQ(state.find_pick(second_id), fs::path("/videos/a.mp4"));

    auto requests = platform.open_requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].name, "Video");
    EXPECT_EQ(requests[0].extensions, (std::vector<std::string>{"mp4", "mov", "m4v", "webm", "mkv", "avi"}));
}
