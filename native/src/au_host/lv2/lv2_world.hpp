// The catalogue of LV2 plug-ins we can host, one per scan, and the process's
// current one.
//
// lilv's world is not thread-safe, so each scan builds a world of its own and
// everything that reads it later (preset loading) runs under that catalogue's
// mutex. A scan builds its world without any lock the host shares and only then
// swaps it in as the current catalogue, so a rescan never holds up creating an
// instance. An instance keeps its catalogue alive: the entry and presets it uses
// are that scan's. The mixer thread never takes either mutex: what a running
// instance needs is copied out of the world into its entry, and entries never
// change afterwards.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

// A labelled value of a control port ("Off", "Sine", "1/4 note").
struct ScalePoint {
    std::string label;
    float value = 0.0f;
};

struct PortInfo {
    std::uint32_t index = 0;
    PortRole role = PortRole::Unconnected;
    std::string symbol;
    std::string name;
    // As declared (NaN: not declared). With `rate_relative` they are fractions
    // of the sample rate: an instance multiplies them by the rate it runs at.
    float min_value = 0.0f;
    float max_value = 1.0f;
    float default_value = 0.0f;
    bool rate_relative = false;
    // How an editor should present a control input.
    bool logarithmic = false;
    bool toggled = false;
    bool integer = false;
    // Only the scale points are meaningful values.
    bool enumeration = false;
    // By value, ascending.
    std::vector<ScalePoint> scale_points;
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

// One scan of the installed plug-ins: its own lilv world, the entries copied
// out of it and the presets loaded from it on demand. Freed, world and all, with
// the last holder: the host's current pointer and the instances made from it.
class Lv2Catalogue {
  public:
    // Builds a world over LV2_PATH (else lilv's default path) and lists every
    // hostable plug-in in lilv's order. Takes no lock of the host's.
    static std::shared_ptr<Lv2Catalogue> scan();
    ~Lv2Catalogue();
    Lv2Catalogue(const Lv2Catalogue&) = delete;
    Lv2Catalogue& operator=(const Lv2Catalogue&) = delete;

    // Never changes after the scan.
    const std::vector<PluginEntry>& entries() const { return plugins_; }
    const PluginEntry* find(std::uint32_t type, std::uint32_t subtype,
                            std::uint32_t manufacturer) const;
    // The plug-in with this URI (its identity, which its codes are only derived
    // from), if listed.
    const PluginEntry* find_uri(std::string_view uri) const;
    // The plug-in's presets, loaded from this world on first request; the list
    // never changes afterwards.
    const std::vector<PresetEntry>& presets(const PluginEntry& entry);

  private:
    Lv2Catalogue() = default;

    std::mutex mutex_;  // guards world_ and presets_ after the scan
    LilvWorld* world_ = nullptr;
    std::vector<PluginEntry> plugins_;
    std::unordered_map<std::string, std::unique_ptr<std::vector<PresetEntry>>> presets_;
};

// The process's current catalogue.
class Lv2World {
  public:
    static Lv2World& instance();

    // The current catalogue, scanned on first use.
    std::shared_ptr<Lv2Catalogue> current();
    // Scans afresh and makes the result current; instances already made keep
    // the catalogue they came from.
    std::shared_ptr<Lv2Catalogue> rescan();

  private:
    Lv2World() = default;

    std::mutex mutex_;       // guards current_ only, never held while scanning
    std::mutex first_scan_;  // one first scan at a time
    std::shared_ptr<Lv2Catalogue> current_;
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
