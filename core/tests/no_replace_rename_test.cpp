// Renaming without replacing on file systems that lack the means (sshfs and
// other FUSE file systems refuse RENAME_NOREPLACE and hard links): in a child
// whose kernel calls for both are refused by a seccomp filter, as such a file
// system answers them, a take still gets its take's name in its folder, and
// a file standing at a name is never replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/rename_no_replace.hpp"
#include "assets/sample_file_name.hpp"
#include "project_file_fixtures.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/testing/file_lock.hpp"
#include "quillet/testing/temp_dir.hpp"

using namespace quillet::core;
using quillet::core::test::read_bytes;
using quillet::core::test::write_bytes;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

namespace no_replace_rename_test {

// From now on in this process, renameat2 with RENAME_NOREPLACE fails with
// `rename_error` and link/linkat with `link_error`. False when no filter
// could be set.
bool refuse_no_replace_rename_and_links(int rename_error, int link_error) {
#if defined(__x86_64__)
    const auto errno_return = [](int error) {
        return static_cast<unsigned>(SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & 0xffff));
    };
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 4),
        BPF_STMT(BPF_RET | BPF_K, errno_return(link_error)),
        // The flags (the low half of the fifth argument).
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_NOREPLACE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, errno_return(rename_error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
    (void)rename_error;
    (void)link_error;
    return false;
#endif
}

}  // namespace no_replace_rename_test

using namespace no_replace_rename_test;

TEST(NoReplaceRename, WithoutTheMeansATakeStillGetsItsNameAndNothingIsReplaced) {
    struct Case {
        int rename_error;
        int link_error;
    };
    const Case cases[] = {{EINVAL, EPERM}, {ENOSYS, EOPNOTSUPP}, {EOPNOTSUPP, ENOSYS}};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "renameat2 " << c.rename_error << ", link " << c.link_error);
        TempDir folder;
        // Bit n of the exit code: step n went wrong.
        EXPECT_EXIT(
            {
                const fs::path a = folder / "a";
                const fs::path b = folder / "b";
                const fs::path c_path = folder / "c";
                write_bytes(a, "a");
                write_bytes(b, "b");
                if (!refuse_no_replace_rename_and_links(c.rename_error, c.link_error))
                    std::_Exit(100);
                int wrong = 0;
                // The filter stands: neither means is there. (The C library
                // tells a kernel without renameat2 as EINVAL.)
                const int rename_seen = c.rename_error == ENOSYS ? EINVAL : c.rename_error;
                if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, c_path.c_str(), RENAME_NOREPLACE) ==
                        0 ||
                    errno != rename_seen || ::link(a.c_str(), c_path.c_str()) == 0 ||
                    errno != c.link_error)
                    wrong |= 1;
                // A take, made under a plain name and renamed to its own.
                {
                    auto take =
                        TempFile::create_in(folder.path(), take_file_suffix({48000, 2}).c_str());
                    if (!take) {
                        wrong |= 2;
                    } else {
                        const auto name = parse_sample_file_name(take->path().filename().string());
                        if (!name || !name->take || take->path().parent_path() != folder.path() ||
                            !fs::exists(take->path()) ||
                            !quillet::testing::locked_by_another(take->path()))
                            wrong |= 4;
                    }
                }
                // A file at the new name stays as it was, and so does the one
                // that was to be renamed.
                errno = 0;
                if (rename_no_replace(AT_FDCWD, a.c_str(), b.c_str()) == 0 || errno != EEXIST)
                    wrong |= 8;
                if (read_bytes(a) != "a" || read_bytes(b) != "b")
                    wrong |= 16;
                // Where nothing stands, the rename is done.
                if (rename_no_replace(AT_FDCWD, a.c_str(), c_path.c_str()) != 0 || fs::exists(a) ||
                    read_bytes(c_path) != "a")
                    wrong |= 32;
                std::_Exit(wrong);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
