/*
 * Picks the folder for temporary files: TMPDIR when it is set and not empty, else /tmp. A named
 * folder that is missing is made one level at a time with mode 0700. The outcome is logged at most
 * once per folder path, through a set guarded by a lock. When the folder cannot be made, /tmp is
 * returned instead.
 */
#include "assets/temporary_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "quillet/base/log.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTemporaryFolderLogTarget = "quillet_core::temporary_folder";

bool is_folder(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes `folder` and each missing folder above it, 0700; 0 or the errno.
int make_private_folder(const fs::path& folder) {
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        // EEXIST is accepted only when the existing entry is a folder, so a file in the way fails
        // with ENOTDIR; for /a/b this tries /, then /a, then /a/b.
        if (::mkdir(made.c_str(), 0700) != 0 && !(errno == EEXIST && is_folder(made)))
            return errno == EEXIST ? ENOTDIR : errno;
    }
    return is_folder(folder) ? 0 : ENOTDIR;
}

// Says once per folder what became of a missing one.
void tell_once(const fs::path& folder, int err) {
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard guard(lock);
    // A path already in the set was logged before, so it is not logged again.
    if (!told.insert(folder.string()).second)
        return;
    if (err == 0) {
        base::log_info(kTemporaryFolderLogTarget, "made the missing temporary folder {}",
                       folder.string());
    } else {
        base::log_warn(kTemporaryFolderLogTarget,
                       "the temporary folder {} is missing and cannot be made ({}); using /tmp",
                       folder.string(), std::generic_category().message(err));
    }
}

}  // namespace

fs::path usable_temporary_folder() {
    const char* named = std::getenv("TMPDIR");
    if (named == nullptr || named[0] == '\0')
        return "/tmp";
    const fs::path folder(named);
    if (is_folder(folder))
        return folder;
    const int err = make_private_folder(folder);
    tell_once(folder, err);
    return err == 0 ? folder : fs::path("/tmp");
}

}  // namespace quillet::core
