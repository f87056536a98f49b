// The temporary folder a project's samples and an import's go through: a
// TMPDIR naming a missing folder is made (0700) and opening and importing go
// on; one that cannot be made gives way to /tmp, and the log says so; an error
// that comes from the temporary folder (a file that cannot be made there, a
// write into one that fails) names that folder, not the user's file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>

#include "project_file_fixtures.hpp"
#include "quillet/base/log.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/audio_import.hpp"
#include "quillet/core/project.hpp"
#include "quillet/core/project_io.hpp"
#include "quillet/testing/folder_that_takes_no_file.hpp"
#include "quillet/testing/full_file_system.hpp"
#include "quillet/testing/temp_dir.hpp"

using namespace quillet::core;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

namespace temporary_folder_test {

// A mono 16-bit WAV file of `frames` frames at 48 kHz.
void write_tone(const fs::path& path, std::uint32_t frames) {
    std::string bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes += "RIFF";
    put(36 + frames * 2, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(48000, 4);
    put(48000 * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        put(static_cast<std::uint32_t>((i % 100) * 200), 2);
    quillet::core::test::write_bytes(path, bytes);
}

// A project file holding one clip of its own samples, and a WAV file, in `folder`.
struct UserFiles {
    fs::path project;
    fs::path tone;
};
UserFiles write_user_files(const fs::path& folder) {
    ScopedEnv env("TMPDIR", folder.string());
    Project project(48000);
    project.add_track_with_asset(quillet::core::test::pattern_asset("a", 4800, 2, 7), 0);
    UserFiles files{folder / "song.quillet", folder / "tone.wav"};
    EXPECT_TRUE(write_project_file(project, files.project));
    write_tone(files.tone, 4800);
    return files;
}

// Where the samples of what was opened, or imported, live; an error's display
// text otherwise.
using Operation = std::function<CoreResult<fs::path>(const UserFiles&)>;
struct NamedOperation {
    const char* name;
    Operation run;
};
const NamedOperation kOperations[] = {
    {"open",
     [](const UserFiles& files) -> CoreResult<fs::path> {
         auto project = read_project_file(files.project);
         if (!project)
             return tl::unexpected(project.error());
         return project->tracks[0].clips[0].asset->file_path().parent_path();
     }},
    {"import",
     [](const UserFiles& files) -> CoreResult<fs::path> {
         auto asset = decode_audio_file(files.tone, 48000);
         if (!asset)
             return tl::unexpected(asset.error());
         return (*asset)->file_path().parent_path();
     }},
    // Samples an edit or a generator made.
    {"new samples",
     [](const UserFiles&) -> CoreResult<fs::path> {
         const std::vector<float> left(48000, 0.25f);
         const std::vector<float> right(48000, -0.25f);
         auto asset = Asset::from_stereo_samples("new", 48000, left, right);
         if (!asset)
             return tl::unexpected(asset.error());
         return (*asset)->file_path().parent_path();
     }},
};

}  // namespace temporary_folder_test

using namespace temporary_folder_test;

TEST(TemporaryFolder, AMissingTemporaryFolderIsMadeAndTheWorkGoesOn) {
    TempDir tmp;
    const UserFiles files = write_user_files(tmp.path());
    for (const NamedOperation& op : kOperations) {
        SCOPED_TRACE(op.name);
        const fs::path missing = tmp / (std::string("gone-") + op.name) / "scratch";
        ScopedEnv env("TMPDIR", missing.string());
        const auto where = op.run(files);
        ASSERT_TRUE(where) << where.error().display();
        EXPECT_EQ(*where, missing);
        struct stat info {};
        ASSERT_EQ(::stat(missing.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
}

// A TMPDIR under a file cannot be made: /tmp takes its place, and the log
// says so (in a child, whose standard error the test reads).
TEST(TemporaryFolder, ATemporaryFolderThatCannotBeMadeGivesWayToTmp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir tmp;
    const UserFiles files = write_user_files(tmp.path());
    quillet::core::test::write_bytes(tmp / "a file", "x");
    const fs::path blocked = tmp / "a file" / "scratch";
    // Set in the child alone: the child runs this test again from its start.
    EXPECT_EXIT(
        {
            ::setenv("TMPDIR", blocked.c_str(), 1);
            quillet::base::set_log_filter(*quillet::base::LogFilter::parse("info"));
            bool all_in_tmp = true;
            for (const NamedOperation& op : kOperations) {
                const auto where = op.run(files);
                all_in_tmp = all_in_tmp && where && *where == "/tmp";
            }
            quillet::base::log_flush(std::chrono::seconds(30));
            std::_Exit(all_in_tmp ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "the temporary folder .*/a file/scratch is missing and cannot be made .*; using /tmp");
}

// A temporary folder that is there but takes no file (here its path leaves no
// room for a file's name): opening and importing fail with an error of that
// folder, which names it.
TEST(TemporaryFolder, AnErrorOfTheTemporaryFolderNamesIt) {
    TempDir tmp;
    const UserFiles files = write_user_files(tmp.path());
    const quillet::testing::FolderThatTakesNoFile no_room;
    const fs::path& crowded = no_room.path();
    ScopedEnv env("TMPDIR", crowded.string());
    for (const NamedOperation& op : kOperations) {
        SCOPED_TRACE(op.name);
        const auto where = op.run(files);
        ASSERT_FALSE(where);
        EXPECT_TRUE(where.error().folder() == crowded);
        EXPECT_EQ(where.error().kind(), CoreErrorKind::Io);
        EXPECT_NE(where.error().display().find(crowded.string()), std::string::npos);
    }
}

// A temporary folder on a full disk: the file is made, and the write into it
// fails. Opening and importing, whether the user's file is on another file
// system or on that same full one, fail with an error of the folder that
// names it, not of the file being read.
TEST(TemporaryFolder, AFullTemporaryFolderNamesIt) {
    QUILLET_TEST_IN_OWN_MOUNT_NAMESPACE();
    TempDir tmp;
    quillet::testing::FullFileSystem full;
    ASSERT_TRUE(full.mounted());
    const UserFiles elsewhere = write_user_files(tmp.path());
    fs::create_directories(full.path() / "mine");
    const UserFiles on_the_full_disk = write_user_files(full.path() / "mine");
    full.fill();
    ScopedEnv env("TMPDIR", full.path().string());
    for (const UserFiles* files : {&elsewhere, &on_the_full_disk}) {
        for (const NamedOperation& op : kOperations) {
            SCOPED_TRACE(files->project.string() + ": " + op.name);
            const auto where = op.run(*files);
            ASSERT_FALSE(where);
            EXPECT_EQ(where.error().folder(), full.path());
            EXPECT_EQ(where.error().cause(), CoreErrorCause::DiskFull);
            EXPECT_NE(where.error().display().find(full.path().string()), std::string::npos)
                << where.error().display();
        }
    }
}
