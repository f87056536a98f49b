/*
 * Deletes a file or a whole folder tree at a path, and treats a path that does not exist as
 * already deleted. remove_tree checks the path with lstat and unlinks anything that is not a
 * folder, so a symbolic link is removed rather than followed. For a folder it opens a descriptor
 * and hands it to empty_folder, which works relative to open folder descriptors with fstatat,
 * openat and unlinkat. empty_folder clears each subfolder before removing it, and remove_tree then
 * removes the top folder. A failure does not stop the walk: it makes the result false and leaves
 * the latest errno text in `error`.
 */
#include "quillet/base/remove_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace quillet::base {
namespace {

// Empties the folder open as `fd` (which this function closes), depth first.
bool empty_folder(int fd, int depth, std::string* error) {
    // On success the DIR owns `fd` and closedir releases it; on failure `fd` is still ours, hence
    // the close below.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        if (error != nullptr)
            *error = std::strerror(errno);
        close(fd);
        return false;
    }
    bool ok = true;
    // All names are read before anything is deleted, so readdir never walks a folder that is
    // changing under it.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    for (const std::string& name : names) {
        struct stat st {};
        // An entry that cannot be stat'ed, for example one already gone, is skipped and does not
        // count as a failure.
        if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode) && depth < 4096) {
            const int child =
                openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                ok = empty_folder(child, depth + 1, error) && ok;
            if (unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0) {
                if (error != nullptr)
                    *error = std::strerror(errno);
                ok = false;
            }
        } else if (unlinkat(dirfd(dir), name.c_str(), 0) != 0) {
            if (error != nullptr)
                *error = std::strerror(errno);
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

}  // namespace

bool remove_tree(const std::filesystem::path& path, std::string* error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) {
        if (unlink(path.c_str()) == 0)
            return true;
        if (error != nullptr)
            *error = std::strerror(errno);
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (error != nullptr)
            *error = std::strerror(errno);
        return false;
    }
    bool ok = empty_folder(fd, 0, error);
    if (rmdir(path.c_str()) != 0) {
        if (error != nullptr)
            *error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace quillet::base
