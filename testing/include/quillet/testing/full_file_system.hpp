// A folder on a small file system of its own that a test fills to the brim: a
// write into it fails with "no space left on device" as on a full disk, while
// files can still be made. Mounting needs root and a mount namespace of the
// test's own, so that nothing outside it sees the mount: a test runs itself
// again in one (`run_in_own_mount_namespace`) and makes the file system there.
#pragma once

#include <filesystem>
#include <optional>

#include "quillet/testing/temp_dir.hpp"

namespace quillet::testing {

// True in the run `run_in_own_mount_namespace` started.
bool in_own_mount_namespace();

// Runs the current test again, alone, in a private mount namespace of its own
// where a small file system can be mounted, and returns its exit status;
// nullopt where that cannot be done here (not root, no unshare, no mount).
std::optional<int> run_in_own_mount_namespace();

// Opens a test whose body needs a mount namespace of its own: the outer run
// runs the test again in one and ends with its outcome (or skips where that
// cannot be done here); the body goes on only in the inner run.
#define QUILLET_TEST_IN_OWN_MOUNT_NAMESPACE()                                                   \
    do {                                                                                        \
        if (!::quillet::testing::in_own_mount_namespace()) {                                    \
            const auto own_namespace_status = ::quillet::testing::run_in_own_mount_namespace(); \
            if (!own_namespace_status)                                                          \
                GTEST_SKIP()                                                                    \
                    << "a small file system of the test's own needs root, unshare and mount";   \
            EXPECT_EQ(*own_namespace_status, 0);                                                \
            return;                                                                             \
        }                                                                                       \
    } while (false)

class FullFileSystem {
  public:
    // Mounts a 1 MiB tmpfs; the test may put files in it before `fill`.
    FullFileSystem();
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool mounted() const { return mounted_; }
    // Fills what room is left with a file of its own.
    void fill();

  private:
    TempDir dir_;
    std::filesystem::path path_;
    bool mounted_ = false;
};

}  // namespace quillet::testing
