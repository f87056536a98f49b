// The process's one lilv world and the catalogue of LV2 plug-ins we can host.
//
// lilv's world is not thread-safe, so everything that reads or changes it (the
// scan, preset loading) runs under one mutex. The mixer thread never takes it:
// what a running instance needs is copied out of the world into the catalogue
// entry when the catalogue is built, and entries never change afterwards.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillet::native::lv2 {

enum class PortRole {
    AudioIn,        // a main audio input
    AudioOut,       // a main audio output
    SidechainIn,    // fed silence
    ExtraAudioOut,  // written to a discard buffer
    ControlIn,      // a parameter
    ControlOut,     // read back (latency) or ignored
    Unconnected,    // an optional port we do not feed
};

struct PortInfo {
    std::uint32_t index = 0;
    PortRole role = PortRole::Unconnected;
    std::string symbol;
    std::string name;
    float min_value = 0.0f;
    float max_value = 1.0f;
    float default_value = 0.0f;
};

struct PluginEntry {
    std::string uri;
    std::string name;
    std::string maker;
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t manufacturer = 0;
    std::uint32_t version = 0;
    std::string library_path;
    std::string bundle_path;
    std::vector<PortInfo> ports;  // by port index
    std::uint32_t audio_inputs = 0;
    std::uint32_t audio_outputs = 0;
    std::optional<std::uint32_t> latency_port;
    const LilvPlugin* plugin = nullptr;  // only touched under the world mutex
};

struct PresetEntry {
    std::string label;
    LilvState* state = nullptr;  // read-only once loaded, shared by every instance
};

class Lv2World {
  public:
    static Lv2World& instance();

    // Every hostable plug-in, in lilv's order, scanned on first use. The vector
    // and its entries never change afterwards, so the result may be kept and
    // read without the mutex.
    const std::vector<PluginEntry>& catalogue();
    const PluginEntry* find(std::uint32_t type, std::uint32_t subtype, std::uint32_t manufacturer);
    // The plug-in's presets, loaded from the world on first request; the list
    // never changes afterwards.
    const std::vector<PresetEntry>& presets(const PluginEntry& entry);

  private:
    Lv2World() = default;
    void scan_locked();

    std::mutex mutex_;
    LilvWorld* world_ = nullptr;
    bool scanned_ = false;
    std::vector<PluginEntry> plugins_;
    std::unordered_map<std::string, std::unique_ptr<std::vector<PresetEntry>>> presets_;
};

// "maker: name" split at its first ": " into (maker, name); without ": " the maker
// is the manufacturer code's text. An empty name becomes the subtype code's text.
struct SplitName {
    std::string name;
    std::string maker;
};
SplitName split_display_name(const std::string& display, std::uint32_t subtype,
                             std::uint32_t manufacturer);

}  // namespace quillet::native::lv2
