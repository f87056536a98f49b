// Whose a save in progress is: a save's record and its temporary file are
// left while the program saving may still run, wherever it runs (a child in a
// process namespace of its own, whose process id means nothing here, holds a
// save written but not yet renamed), and removed once it has certainly ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "assets/sample_file_owner.hpp"
#include "child_watch.hpp"
#include "project_file_fixtures.hpp"
#include "quillet/core/saves_in_progress.hpp"
#include "quillet/testing/file_lock.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"
#include "replacement_file.hpp"
#include "save_record.hpp"

using namespace quillet::core;
using namespace std::chrono_literals;
using quillet::testing::TempDir;
namespace fs = std::filesystem;
using quillet::core::test::comes_true;
using quillet::core::test::KilledChild;
using quillet::core::test::names_in_folder;

namespace save_owner_test {}  // namespace save_owner_test

using namespace save_owner_test;

// A program in its own process namespace saving (on a slow disk, the rename
// still to come) beside a start here: neither the start-up clean-up of saves
// cut short nor another save of the same target takes its temporary or its
// record; once it is killed, the start-up clean-up removes both.
TEST(SavesInProgress, ASaveOfAnotherNamespaceIsLeftWhileItsProgramRuns) {
    if (::geteuid() != 0 || !quillet::testing::have_tool("unshare"))
        GTEST_SKIP() << "a process namespace of its own needs root and unshare";
    TempDir tmp;
    const fs::path records = tmp / "config" / kSavesInProgressFolder;
    const fs::path work = tmp / "work";
    fs::create_directories(work);
    const fs::path target = work / "Song.quillet";
    quillet::core::test::write_bytes(target, "the saved project");
    const fs::path ready = tmp / "ready";
    // --kill-child: the namespace's first process goes with unshare.
    KilledChild child({"unshare", "--pid", "--fork", "--kill-child", "--mount-proc",
                       QUILLET_SAVE_HOLDER, target.string(), records.string(), ready.string()});
    ASSERT_TRUE(comes_true([&] { return fs::exists(ready) || !child.running(); }));
    if (!fs::exists(ready))
        GTEST_SKIP() << "no process namespace could be made here";
    const fs::path temporary = quillet::core::test::read_bytes(ready);
    ASSERT_EQ(temporary.parent_path(), work);
    const auto record_names = names_in_folder(records);
    ASSERT_EQ(record_names.size(), 1u);
    const auto writer = save_record_writer(record_names[0]);
    ASSERT_TRUE(writer && writer->place) << record_names[0];
    EXPECT_EQ(place_of(*writer), OwnerPlace::OtherNamespace);
    EXPECT_EQ(temporary_file_writer(temporary.filename().string(), target, ".quillet.tmp"), writer);

    const EndedSaves kept = remove_ended_saves_temporaries(records);
    EXPECT_EQ(kept.removed, 0u);
    EXPECT_EQ(names_in_folder(records), record_names);
    EXPECT_TRUE(fs::exists(temporary));
    // A save of the same target here clears only the leftovers of ended writers.
    {
        auto save = ReplacementFile::create(target, ".quillet.tmp", records);
        ASSERT_TRUE(save);
        ASSERT_EQ(::write(save->fd(), "new", 3), 3);
        ASSERT_TRUE(save->sync_and_close());
        ASSERT_TRUE(save->replace_target());
    }
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_EQ(names_in_folder(records), record_names);
    EXPECT_TRUE(quillet::core::test::read_bytes(temporary) == std::string(4096, 'q'));

    child.end();
    // The namespace's process is killed as unshare ends, a moment later.
    ASSERT_TRUE(comes_true([&] {
        return !quillet::testing::locked_by_another(temporary) &&
               !quillet::testing::locked_by_another(records / record_names[0]);
    }));
    const EndedSaves removed = remove_ended_saves_temporaries(records);
    EXPECT_EQ(removed.removed, 1u);
    EXPECT_EQ(removed.bytes, 4096u);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(names_in_folder(records).empty());
    EXPECT_EQ(names_in_folder(work), std::vector<std::string>{"Song.quillet"});
}
