// The URI <-> integer map offered to plug-ins (urid:map and urid:unmap), one per
// process so that every instance, every preset and every saved state agree on
// the numbers. Plug-ins call it from instantiation and state functions, rarely
// from run(); it takes a mutex.
#pragma once

#include <lv2/urid/urid.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quillet::native::lv2 {

class UridMap {
  public:
    static UridMap& instance();

    LV2_URID map(const char* uri);
    // Null for an id never handed out. The text stays valid for the process.
    const char* unmap(LV2_URID id);

    LV2_URID_Map* map_feature() { return &map_; }
    LV2_URID_Unmap* unmap_feature() { return &unmap_; }

  private:
    UridMap();
    std::mutex lock_;
    std::deque<std::string> uris_;  // id - 1 -> URI; a deque keeps c_str() stable
    std::unordered_map<std::string, LV2_URID> ids_;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

}  // namespace quillet::native::lv2
