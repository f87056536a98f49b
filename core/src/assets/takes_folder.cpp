#include "quillet/core/takes_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "quillet/core/temp_file.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

// Makes `folder` (0700: takes are the user's own recordings) and its missing
// ancestors (0777 less the umask, as any folder of the user's files), and
// adds the parent of each one made to `unsynced`, outermost first: a new
// folder's entry is not on the disk until its parent is synced, and a take in
// a folder lost to a power cut is lost with it.
CoreResult<void> make_folder(const fs::path& folder, std::vector<fs::path>& unsynced) {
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
        unsynced.push_back(it->parent_path());
    }
    return {};
}

}  // namespace

TakesFolder choose_takes_folder(const std::optional<fs::path>& data_dir) {
    if (!data_dir) {
        return {temporary_folder(),
                CoreError::io_text("no data folder: neither XDG_DATA_HOME nor HOME is set"),
                {}};
    }
    const fs::path folder = *data_dir / kTakesFolder;
    std::vector<fs::path> unsynced;
    if (auto made = make_folder(folder, unsynced); !made)
        return {temporary_folder(), made.error(), {}};
    return {folder, std::nullopt, std::move(unsynced)};
}

}  // namespace quillet::core
