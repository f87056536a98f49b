/*
 * Manages private staging folders beside the install root. make_staging_folder creates one,
 * remove_stale_staging deletes this user's leftovers, and can_write_in probes whether files can be
 * created.
 */
#include "install/file_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "quillet/base/remove_tree.hpp"

namespace quillet::update {

void remove_stale_staging(const std::filesystem::path& parent) {
    DIR* dir = opendir(parent.c_str());
    if (dir == nullptr)
        return;
    // Names are collected first and removed only after closedir, so the folder does not change
    // while readdir walks it.
    std::vector<std::string> stale;
    while (dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.substr(0, kStagingPrefix.size()) != kStagingPrefix)
            continue;
        struct stat st {};
        // With AT_SYMLINK_NOFOLLOW, a link carrying our prefix is never taken for a folder and is
        // never removed. Folders owned by other users are kept too.
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == geteuid()) {
            stale.emplace_back(name);
        }
    }
    closedir(dir);
    for (const std::string& name : stale)
        base::remove_tree(parent / name);
}

bool can_write_in(const std::filesystem::path& folder) {
    static std::atomic<unsigned> counter{0};
    // The process id and a shared atomic counter keep probe names distinct across processes and
    // concurrent calls. O_EXCL fails rather than reuse an existing file.
    const std::filesystem::path probe =
        folder / (".quillet.write-test-" + std::to_string(getpid()) + "-" +
                  std::to_string(counter.fetch_add(1)));
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::filesystem::path make_staging_folder(const std::filesystem::path& parent) {
    std::string pattern = (parent / (std::string(kStagingPrefix) + "XXXXXX")).string();
    // Callers detect a failure by the empty path.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

}  // namespace quillet::update
