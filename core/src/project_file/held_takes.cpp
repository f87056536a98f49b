#include "quillet/core/held_takes.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/sample_file_name.hpp"
#include "quillet/base/log.hpp"
#include "quillet/core/project_io.hpp"
#include "replacement_file.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSaveLogTarget = "quillet_core::save";

// A take that saved project files hold, under its plain name.
struct HeldTake {
    std::weak_ptr<const Asset> asset;
    // Its name as a take, given back when no saved file holds it any more.
    std::string take_name;
    std::vector<fs::path> holders;
};

std::mutex g_lock;
// By asset id.
std::map<std::uint64_t, HeldTake> g_held;

// One spelling per project file.
fs::path holder_key(const fs::path& target) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(target, ec);
    return ec ? target.lexically_normal() : key;
}

std::unordered_map<std::uint64_t, AssetRef> assets_of(const Project& project) {
    std::unordered_map<std::uint64_t, AssetRef> assets;
    for (const Track& track : project.tracks) {
        for (const Clip& clip : track.clips) {
            if (clip.asset)
                assets.emplace(clip.asset->id(), clip.asset);
        }
    }
    return assets;
}

// Before the write: the takes this file held that the project no longer does
// are named takes again, and the renames are on the disk, so that no power cut
// leaves a take under a plain name that no saved file holds (the next start's
// sweep would remove it). A rename that fails fails the save: the file on the
// disk still holds that take.
CoreResult<void> release_takes_no_longer_held(
    const std::unordered_map<std::uint64_t, AssetRef>& assets, const fs::path& key) {
    std::vector<fs::path> folders;
    for (auto it = g_held.begin(); it != g_held.end();) {
        HeldTake& held = it->second;
        const AssetRef asset = held.asset.lock();
        if (asset && !assets.contains(it->first)) {
            const auto holder = std::find(held.holders.begin(), held.holders.end(), key);
            if (holder != held.holders.end() && held.holders.size() == 1) {
                if (auto r = asset->rename_sample_file(held.take_name); !r) {
                    base::log_warn(kSaveLogTarget,
                                   "the take {} could not be named a take again: {}",
                                   asset->file_path().string(), r.error().display());
                    return r;
                }
                const fs::path folder = asset->file_path().parent_path();
                if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                    folders.push_back(folder);
            }
            if (holder != held.holders.end())
                held.holders.erase(holder);
        }
        if (!asset || held.holders.empty())
            it = g_held.erase(it);
        else
            ++it;
    }
    for (const fs::path& folder : folders) {
        if (auto r = sync_folder(folder); !r)
            return r;
    }
    return {};
}

// After the write: every take the file holds.
void hold_takes(const std::unordered_map<std::uint64_t, AssetRef>& assets, const fs::path& key) {
    for (const auto& [id, asset] : assets) {
        if (auto found = g_held.find(id); found != g_held.end()) {
            if (std::find(found->second.holders.begin(), found->second.holders.end(), key) ==
                found->second.holders.end()) {
                found->second.holders.push_back(key);
            }
            continue;
        }
        const std::string name = asset->file_path().filename().string();
        const auto plain = sample_file_name_without_take(name);
        if (!plain)
            continue;
        // Should the rename fail, the take stays one to recover: a copy too many
        // at worst.
        if (auto r = asset->rename_sample_file(*plain); !r) {
            base::log_warn(kSaveLogTarget, "the saved take {} keeps its name: {}",
                           asset->file_path().string(), r.error().display());
            continue;
        }
        g_held.emplace(id, HeldTake{asset, name, {key}});
    }
}

}  // namespace

CoreResult<void> write_project_holding_takes(const Project& project, const fs::path& target,
                                             const std::optional<fs::path>& records) {
    std::lock_guard guard(g_lock);
    const auto assets = assets_of(project);
    const fs::path key = holder_key(target);
    if (auto released = release_takes_no_longer_held(assets, key); !released)
        return released;
    if (auto written = write_project_file(project, target, records); !written)
        return written;
    hold_takes(assets, key);
    return {};
}

}  // namespace quillet::core
