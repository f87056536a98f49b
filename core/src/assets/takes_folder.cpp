#include "quillet/core/takes_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "quillet/core/temp_file.hpp"
#include "replacement_file.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

// Makes `folder` (0700: takes are the user's own recordings) and its missing
// ancestors (0777 less the umask, as any folder of the user's files), and
// syncs the parent of each one made: a new folder's entry is not on the disk
// until its parent is synced, and a take in a folder lost to a power cut is
// lost with it.
CoreResult<void> make_folder_durably(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return tl::unexpected(CoreError::io_errno(ENOTDIR));
            break;
        }
        if (errno != ENOENT)
            return tl::unexpected(CoreError::io_errno(errno));
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const mode_t mode = *it == folder ? 0700 : 0777;
        // Another program may make it at the same moment: that is as good.
        if (::mkdir(it->c_str(), mode) != 0 && errno != EEXIST)
            return tl::unexpected(CoreError::io_errno(errno));
        if (auto r = sync_folder(it->parent_path()); !r)
            return r;
    }
    return {};
}

}  // namespace

TakesFolder choose_takes_folder(const std::optional<fs::path>& data_dir) {
    if (!data_dir) {
        return {temporary_folder(),
                CoreError::io_text("no data folder: neither XDG_DATA_HOME nor HOME is set")};
    }
    const fs::path folder = *data_dir / kTakesFolder;
    if (auto made = make_folder_durably(folder); !made)
        return {temporary_folder(), made.error()};
    return {folder, std::nullopt};
}

}  // namespace quillet::core
