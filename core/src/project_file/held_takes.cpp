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

// Before the write: the takes this file held that the project no longer does.
void release_takes_no_longer_held(const std::unordered_map<std::uint64_t, AssetRef>& assets,
                                  const fs::path& key) {
    for (auto it = g_held.begin(); it != g_held.end();) {
        HeldTake& held = it->second;
        const AssetRef asset = held.asset.lock();
        if (asset && !assets.contains(it->first))
            std::erase(held.holders, key);
        if (asset && held.holders.empty()) {
            if (auto r = asset->rename_sample_file(held.take_name); !r) {
                base::log_warn(kSaveLogTarget, "the take {} could not be named a take again: {}",
                               asset->file_path().string(), r.error().display());
            }
        }
        if (!asset || held.holders.empty())
            it = g_held.erase(it);
        else
            ++it;
    }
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
    release_takes_no_longer_held(assets, key);
    if (auto written = write_project_file(project, target, records); !written)
        return written;
    hold_takes(assets, key);
    return {};
}

}  // namespace quillet::core
