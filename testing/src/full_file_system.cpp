/*
 * Gives tests a file system that runs out of space: the test reruns itself alone inside a private
 * mount namespace, where it may mount a small tmpfs. run_in_own_mount_namespace starts that rerun
 * from the outer process, in_own_mount_namespace tells the two apart, and FullFileSystem, used
 * inside the rerun, mounts the tmpfs while fill writes until no space is left.
 */
#include "quillet/testing/full_file_system.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quillet/testing/tools.hpp"

namespace quillet::testing {
namespace {

// Set only in the rerun's environment; its presence, not its value, marks the inner process.
constexpr const char* kMarker = "QUILLET_TEST_IN_OWN_MOUNT_NAMESPACE";
constexpr const char* kSize = "size=1m";

}  // namespace

bool in_own_mount_namespace() {
    return std::getenv(kMarker) != nullptr;
}

std::optional<int> run_in_own_mount_namespace() {
    if (::geteuid() != 0 || !have_tool("unshare") || !have_tool("mount"))
        return std::nullopt;
    // Whether a file system can be mounted in such a namespace at all.
    const TempDir probe;
    // The probe's mount lives only in the short-lived child's namespace and goes with it.
    if (run_tool_quietly({"unshare", "--mount", "--propagation", "private", "mount", "-t", "tmpfs",
                          "-o", kSize, "tmpfs", probe.path().string()}) != 0)
        return std::nullopt;
    // Null outside a running test, so this must be called from a test body.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The rerun is this same executable filtered to the current test; the result is its exit
    // status, or -1 when it could not run or did not exit normally.
    return run_tool({"env", std::string(kMarker) + "=1", "unshare", "--mount", "--propagation",
                     "private", self, filter});
}

FullFileSystem::FullFileSystem() : path_(dir_ / "full") {
    std::filesystem::create_directories(path_);
    // With size=1m, about 256 blocks of 4096 bytes fill it.
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, kSize) == 0;
    if (!mounted_)
        ADD_FAILURE() << "cannot mount a tmpfs on " << path_ << ": " << std::strerror(errno);
}

FullFileSystem::~FullFileSystem() {
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
}

void FullFileSystem::fill() {
    const int fd = ::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> block(4096, 'x');
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            EXPECT_EQ(errno, ENOSPC);
            break;
        }
    }
    ::close(fd);
}

}  // namespace quillet::testing
