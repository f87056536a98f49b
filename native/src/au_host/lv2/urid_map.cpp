#include "au_host/lv2/urid_map.hpp"

namespace quillet::native::lv2 {
namespace {

LV2_URID map_uri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<UridMap*>(handle)->map(uri);
}

const char* unmap_urid(LV2_URID_Unmap_Handle handle, LV2_URID id) {
    return static_cast<UridMap*>(handle)->unmap(id);
}

}  // namespace

UridMap& UridMap::instance() {
    // Plug-ins may keep the map's address for as long as they live, which can be
    // past static destruction on a helper thread: never destroyed.
    static UridMap* map = new UridMap();
    return *map;
}

UridMap::UridMap() {
    map_.handle = this;
    map_.map = map_uri;
    unmap_.handle = this;
    unmap_.unmap = unmap_urid;
}

LV2_URID UridMap::map(const char* uri) {
    if (uri == nullptr)
        return 0;
    try {
        std::lock_guard lock(lock_);
        auto it = ids_.find(uri);
        if (it != ids_.end())
            return it->second;
        uris_.emplace_back(uri);
        const auto id = static_cast<LV2_URID>(uris_.size());
        ids_.emplace(uris_.back(), id);
        return id;
    } catch (...) {
        return 0;
    }
}

const char* UridMap::unmap(LV2_URID id) {
    std::lock_guard lock(lock_);
    if (id == 0 || id > uris_.size())
        return nullptr;
    return uris_[id - 1].c_str();
}

}  // namespace quillet::native::lv2
