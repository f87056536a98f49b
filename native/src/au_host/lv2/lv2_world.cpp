/*
 * Builds the catalogue of LV2 effects a host can offer by scanning every installed plug-in through
 * lilv, rejecting any that need a feature, option or port type not provided, or that lack one or
 * two main audio inputs and outputs. For each plug-in kept, it records the port roles and ranges,
 * a maker name, four-character type, subtype and manufacturer codes, and a packed version. The
 * catalogue owns the lilv world and frees it, with any preset states it has loaded, on
 * destruction. Presets are read lazily per plug-in and cached. Lv2World holds the current
 * catalogue, scanning once on first demand and replacing it wholesale on rescan.
 */
#include "au_host/lv2/lv2_world.hpp"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "au_host/lv2/four_char_code.hpp"
#include "au_host/lv2/urid_map.hpp"
#include "quillet/base/log.hpp"

namespace quillet::native::lv2 {
namespace {

constexpr const char* kWorldLogTarget = "quillet_au::lv2";
// Audio ports carrying this property become side-chain or extra ports and are left out of the main
// input and output counts.
constexpr const char* kIsSideChain = LV2_CORE_PREFIX "isSideChain";
constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* kDoapName = "http://usefulinc.com/ns/doap#name";

// Features a plug-in may require of us. hardRTCapable and inPlaceBroken describe
// the plug-in, not the host, and cost us nothing: we always render between
// separate scratch buffers.
const std::set<std::string>& supported_features() {
    // A function-local static, built once on first use (thread-safe in C++11); requirements_met
    // matches each required feature URI against it by exact string.
    static const std::set<std::string> s = {
        LV2_URID__map,           LV2_URID__unmap,
        LV2_OPTIONS__options,    LV2_BUF_SIZE__boundedBlockLength,
        LV2_CORE__hardRTCapable, LV2_CORE__inPlaceBroken,
    };
    return s;
}

const std::set<std::string>& supported_options() {
    // Options a plug-in may list as required; any other required option rejects it during the
    // scan.
    static const std::set<std::string> s = {
        LV2_PARAMETERS__sampleRate,
        LV2_BUF_SIZE__minBlockLength,
        LV2_BUF_SIZE__maxBlockLength,
        LV2_BUF_SIZE__nominalBlockLength,
    };
    return s;
}

// Lets a unique_ptr free a lilv node the caller owns, so the early returns in the helpers below
// cannot leak.
struct NodeDeleter {
    void operator()(LilvNode* n) const noexcept { lilv_node_free(n); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

struct NodesDeleter {
    void operator()(LilvNodes* n) const noexcept { lilv_nodes_free(n); }
};
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

// Returns an empty string for a null node, a non-URI node, or a URI lilv cannot turn into a local
// path; scan() then skips a plug-in whose library path is empty.
std::string file_path_of(const LilvNode* uri) {
    if (uri == nullptr || !lilv_node_is_uri(uri))
        return {};
    char* path = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
    if (path == nullptr)
        return {};
    std::string s(path);
    lilv_free(path);
    return s;
}

std::string string_of(const LilvNode* node) {
    if (node == nullptr)
        return {};
    const char* s = lilv_node_as_string(node);
    return s ? std::string(s) : std::string();
}

// Accepts float or integer literals only. Callers pass NAN as the fallback so that a missing or
// non-numeric bound can be told apart from a real 0.
float float_of(const LilvNode* node, float fallback) {
    if (node == nullptr || !(lilv_node_is_float(node) || lilv_node_is_int(node)))
        return fallback;
    return lilv_node_as_float(node);
}

// The URI's authority ("plugin.org.uk"), or its scheme when it has none.
std::string uri_owner(const std::string& uri) {
    const auto sep = uri.find("://");
    if (sep != std::string::npos) {
        const auto start = sep + 3;
        const auto end = uri.find('/', start);
        return uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    const auto colon = uri.find(':');
    return uri.substr(0, colon);
}

// The URI nodes the scan compares ports and plug-ins against. They are created in the given world
// and freed through Node, so a Vocabulary must not outlive that world.
struct Vocabulary {
    explicit Vocabulary(LilvWorld* w)
        : audio(lilv_new_uri(w, LV2_CORE__AudioPort)),
          control(lilv_new_uri(w, LV2_CORE__ControlPort)),
          input(lilv_new_uri(w, LV2_CORE__InputPort)),
          output(lilv_new_uri(w, LV2_CORE__OutputPort)),
          optional(lilv_new_uri(w, LV2_CORE__connectionOptional)),
          sidechain(lilv_new_uri(w, kIsSideChain)),
          sample_rate(lilv_new_uri(w, LV2_CORE__sampleRate)),
          required_option(lilv_new_uri(w, LV2_OPTIONS__requiredOption)),
          minor_version(lilv_new_uri(w, LV2_CORE__minorVersion)),
          micro_version(lilv_new_uri(w, LV2_CORE__microVersion)),
          doap_name(lilv_new_uri(w, kDoapName)),
          logarithmic(lilv_new_uri(w, LV2_PORT_PROPS__logarithmic)),
          toggled(lilv_new_uri(w, LV2_CORE__toggled)),
          integer(lilv_new_uri(w, LV2_CORE__integer)),
          enumeration(lilv_new_uri(w, LV2_CORE__enumeration)) {}
    Node audio, control, input, output, optional, sidechain, sample_rate, required_option,
        minor_version, micro_version, doap_name, logarithmic, toggled, integer, enumeration;
};

// Packs lv2:minorVersion into bits 16–31 and lv2:microVersion into bits 8–15, leaving the low byte
// zero. For example, minor 3 and micro 2 give 0x00030200. Only the first value of each is read,
// and a missing, non-integer or negative value counts as 0.
std::uint32_t version_of(const LilvPlugin* plugin, const Vocabulary& v) {
    auto first_int = [&](const LilvNode* predicate) -> std::uint32_t {
        Nodes values(lilv_plugin_get_value(plugin, predicate));
        if (!values)
            return 0;
        const LilvNode* n = lilv_nodes_get_first(values.get());
        if (n == nullptr || !lilv_node_is_int(n))
            return 0;
        const int i = lilv_node_as_int(n);
        return i < 0 ? 0u : static_cast<std::uint32_t>(i);
    };
    const std::uint32_t minor = first_int(v.minor_version.get()) & 0xFFFF;
    const std::uint32_t micro = first_int(v.micro_version.get()) & 0xFF;
    return (minor << 16) | (micro << 8);
}

// The maker falls back in order: the author name, then the doap:name of the plug-in's project,
// then the owner part of the URI.
std::string maker_of(LilvWorld* world, const LilvPlugin* plugin, const Vocabulary& v,
                     const std::string& uri) {
    std::string maker;
    if (Node author{lilv_plugin_get_author_name(plugin)})
        maker = string_of(author.get());
    if (maker.empty()) {
        if (Node project{lilv_plugin_get_project(plugin)}) {
            if (Node name{lilv_world_get(world, project.get(), v.doap_name.get(), nullptr)}) {
                maker = string_of(name.get());
            }
        }
    }
    if (maker.empty())
        maker = uri_owner(uri);
    // The display name is split at its first ": ", so the maker must not hold one.
    for (auto pos = maker.find(": "); pos != std::string::npos; pos = maker.find(": ", pos)) {
        // After the replacement, the search resumes at the same position. " - " holds no ": ", so
        // the loop moves on; "Foo: Bar" becomes "Foo - Bar".
        maker.replace(pos, 2, " - ");
    }
    return maker;
}

// What an editor needs to present a control input: its properties and its
// labelled values.
void read_presentation(const LilvPlugin* plugin, const LilvPort* port, const Vocabulary& v,
                       PortInfo& info) {
    // Each flag is read independently, so a port may be, for example, both integer and
    // enumeration.
    info.logarithmic = lilv_port_has_property(plugin, port, v.logarithmic.get());
    info.toggled = lilv_port_has_property(plugin, port, v.toggled.get());
    info.integer = lilv_port_has_property(plugin, port, v.integer.get());
    info.enumeration = lilv_port_has_property(plugin, port, v.enumeration.get());
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    if (points == nullptr)
        return;
    LILV_FOREACH(scale_points, it, points) {
        const LilvScalePoint* point = lilv_scale_points_get(points, it);
        // A scale point whose value is missing or non-numeric comes back as NAN and is dropped,
        // along with its label.
        const float value = float_of(lilv_scale_point_get_value(point), NAN);
        if (!std::isfinite(value))
            continue;
        std::string label = string_of(lilv_scale_point_get_label(point));
        info.scale_points.push_back(ScalePoint{std::move(label), value});
    }
    lilv_scale_points_free(points);
    // The sort is stable, so labels that share a value keep the order lilv listed them in.
    std::stable_sort(info.scale_points.begin(), info.scale_points.end(),
                     [](const ScalePoint& a, const ScalePoint& b) { return a.value < b.value; });
}

// Fills the entry's ports; false (with a reason for the log) when the plug-in
// needs something we do not provide.
bool classify_ports(LilvWorld* world, const LilvPlugin* plugin, const Vocabulary& v,
                    PluginEntry& entry, std::string& reason) {
    (void)world;
    // Every port gets a role, and a single unhostable port rejects the whole plug-in. The entry
    // may be left partly filled on rejection; scan() discards it.
    const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
    entry.ports.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        PortInfo info;
        info.index = i;
        info.symbol = string_of(lilv_port_get_symbol(plugin, port));
        if (Node name{lilv_port_get_name(plugin, port)})
            info.name = string_of(name.get());
        if (info.name.empty())
            info.name = info.symbol;
        const bool is_input = lilv_port_is_a(plugin, port, v.input.get());
        const bool is_output = lilv_port_is_a(plugin, port, v.output.get());
        const bool optional = lilv_port_has_property(plugin, port, v.optional.get());
        // A port typed as both input and output, or as neither, cannot be wired and is rejected.
        if (is_input == is_output) {
            reason = "port " + info.symbol + " is neither an input nor an output";
            return false;
        }
        // Side-chain audio ports keep their own roles but do not count toward the one-or-two limit
        // checked after the loop.
        if (lilv_port_is_a(plugin, port, v.audio.get())) {
            const bool side = lilv_port_has_property(plugin, port, v.sidechain.get());
            if (is_input) {
                info.role = side ? PortRole::SidechainIn : PortRole::AudioIn;
                if (!side)
                    ++entry.audio_inputs;
            } else {
                info.role = side ? PortRole::ExtraAudioOut : PortRole::AudioOut;
                if (!side)
                    ++entry.audio_outputs;
            }
        } else if (lilv_port_is_a(plugin, port, v.control.get())) {
            info.role = is_input ? PortRole::ControlIn : PortRole::ControlOut;
            LilvNode* def = nullptr;
            LilvNode* min = nullptr;
            LilvNode* max = nullptr;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            info.min_value = float_of(min, NAN);
            info.max_value = float_of(max, NAN);
            // Without a declared default, the default falls to the minimum when that is finite,
            // and otherwise to 0.
            const float fallback = std::isfinite(info.min_value) ? info.min_value : 0.0f;
            info.default_value = float_of(def, fallback);
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            // A range given as fractions of the sample rate (a frequency up to
            // some part of Nyquist): the instance scales it by its rate. Where
            // such a port leaves a bound open, a frequency still runs from 0 to
            // Nyquist.
            info.rate_relative = lilv_port_has_property(plugin, port, v.sample_rate.get());
            // Open bounds become 0 and 0.5 as fractions of the rate. At 48000 Hz the instance
            // would scale these to 0 and 24000.
            if (info.rate_relative) {
                if (!std::isfinite(info.min_value))
                    info.min_value = 0.0f;
                if (!std::isfinite(info.max_value))
                    info.max_value = 0.5f;
            }
            // This also covers a declared default that is not a number, whatever the range.
            if (!std::isfinite(info.default_value))
                info.default_value = 0.0f;
            if (is_input)
                read_presentation(plugin, port, v, info);
        } else if (optional) {
            // CV, atom and event ports (MIDI among them) that may stay unconnected.
            info.role = PortRole::Unconnected;
        } else {
            // A non-optional port that is neither audio nor control cannot be left unconnected, so
            // the plug-in is not hosted.
            reason = "port " + info.symbol + " has a type we do not host (MIDI, CV or events)";
            return false;
        }
        entry.ports.push_back(std::move(info));
    }
    // Any mix of one or two main inputs with one or two main outputs passes, 1-in/2-out included.
    // Zero on either side, such as a pure generator or analyser, fails.
    if (entry.audio_inputs < 1 || entry.audio_inputs > 2 || entry.audio_outputs < 1 ||
        entry.audio_outputs > 2) {
        reason = "not an effect with one or two audio inputs and outputs";
        return false;
    }
    if (lilv_plugin_has_latency(plugin)) {
        const std::uint32_t lp = lilv_plugin_get_latency_port_index(plugin);
        // The latency index is used only when it names a control output of this entry. Otherwise
        // latency_port keeps its initial value.
        if (lp < entry.ports.size() && entry.ports[lp].role == PortRole::ControlOut) {
            entry.latency_port = lp;
        }
    }
    return true;
}

bool requirements_met(LilvWorld* world, const LilvPlugin* plugin, const Vocabulary& v,
                      std::string& reason) {
    // Required features are checked before required options, and the first unsupported URI becomes
    // the reason logged by scan().
    Nodes required(lilv_plugin_get_required_features(plugin));
    if (required) {
        LILV_FOREACH(nodes, it, required.get()) {
            const LilvNode* f = lilv_nodes_get(required.get(), it);
            const std::string uri = string_of(f);
            if (supported_features().count(uri) == 0) {
                reason = "requires the feature " + uri;
                return false;
            }
        }
    }
    // Required options are found as statements on the plug-in's URI with the requiredOption
    // predicate.
    Nodes options(lilv_world_find_nodes(world, lilv_plugin_get_uri(plugin), v.required_option.get(),
                                        nullptr));
    if (options) {
        LILV_FOREACH(nodes, it, options.get()) {
            const std::string uri = string_of(lilv_nodes_get(options.get(), it));
            if (supported_options().count(uri) == 0) {
                reason = "requires the option " + uri;
                return false;
            }
        }
    }
    return true;
}

}  // namespace

Lv2World& Lv2World::instance() {
    // The world is allocated once and never deleted, so the reference stays valid even during
    // static destruction.
    static Lv2World* world = new Lv2World();
    return *world;
}

// The double check keeps mutex_ held only briefly. first_scan_ makes concurrent first callers wait
// for a single scan instead of each running their own.
std::shared_ptr<Lv2Catalogue> Lv2World::current() {
    {
        std::lock_guard lock(mutex_);
        if (current_)
            return current_;
    }
    std::lock_guard scanning(first_scan_);
    {
        std::lock_guard lock(mutex_);
        if (current_)
            return current_;
    }
    auto scanned = Lv2Catalogue::scan();
    std::lock_guard lock(mutex_);
    // A rescan that finished while this scan ran has already set current_. Its catalogue wins, and
    // this scan's result is dropped.
    if (!current_)
        current_ = std::move(scanned);
    return current_;
}

std::shared_ptr<Lv2Catalogue> Lv2World::rescan() {
    // The scan runs with no lock held and without first_scan_, so it may overlap a first scan in
    // current(). Callers still holding the old catalogue keep it alive.
    auto scanned = Lv2Catalogue::scan();
    std::shared_ptr<Lv2Catalogue> replaced;
    std::lock_guard lock(mutex_);
    replaced = std::exchange(current_, scanned);
    // `replaced` is released after the lock: when no instance holds it, its
    // world is freed here, outside the mutex.
    return scanned;
}

// The search is linear and returns the first match. scan() makes each (manufacturer, subtype) pair
// unique and sets every type to kTypeEffect, so at most one entry matches.
const PluginEntry* Lv2Catalogue::find(std::uint32_t type, std::uint32_t subtype,
                                      std::uint32_t manufacturer) const {
    for (const auto& e : plugins_) {
        if (e.type == type && e.subtype == subtype && e.manufacturer == manufacturer)
            return &e;
    }
    return nullptr;
}

const PluginEntry* Lv2Catalogue::find_uri(std::string_view uri) const {
    for (const auto& e : plugins_) {
        if (e.uri == uri)
            return &e;
    }
    return nullptr;
}

Lv2Catalogue::~Lv2Catalogue() {
    // Every preset state loaded by presets() is freed before the world it was read from.
    for (auto& [uri, list] : presets_) {
        for (auto& p : *list)
            lilv_state_free(p.state);
    }
    if (world_ != nullptr)
        lilv_world_free(world_);
}

std::shared_ptr<Lv2Catalogue> Lv2Catalogue::scan() {
    // On a failed lilv_world_new the catalogue is returned empty with a null world, and presets()
    // then yields empty lists.
    std::shared_ptr<Lv2Catalogue> catalogue(new Lv2Catalogue());
    LilvWorld* world = lilv_world_new();
    if (world == nullptr)
        return catalogue;
    catalogue->world_ = world;
    lilv_world_load_all(world);
    const Vocabulary v(world);
    std::set<std::pair<std::uint32_t, std::uint32_t>> used_codes;

    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, it, all) {
        const LilvPlugin* plugin = lilv_plugins_get(all, it);
        PluginEntry entry;
        entry.uri = string_of(lilv_plugin_get_uri(plugin));
        std::string reason;
        // lilv_plugin_verify rejects plug-ins whose data lacks required parts. Those are skipped
        // before any other check.
        if (!lilv_plugin_verify(plugin)) {
            base::log_debug(kWorldLogTarget, "skipping {}: its description is incomplete",
                            entry.uri);
            continue;
        }
        // Requirements are checked first, so a plug-in's ports are classified only once its
        // features and options are known to be provided.
        if (!requirements_met(world, plugin, v, reason) ||
            !classify_ports(world, plugin, v, entry, reason)) {
            base::log_debug(kWorldLogTarget, "skipping {}: {}", entry.uri, reason);
            continue;
        }
        if (Node name{lilv_plugin_get_name(plugin)})
            entry.name = string_of(name.get());
        entry.maker = maker_of(world, plugin, v, entry.uri);
        entry.library_path = file_path_of(lilv_plugin_get_library_uri(plugin));
        entry.bundle_path = file_path_of(lilv_plugin_get_bundle_uri(plugin));
        // Only plug-ins with a binary reachable as a local file are kept. Names are read first, so
        // the log line can name the URI.
        if (entry.library_path.empty()) {
            base::log_debug(kWorldLogTarget, "skipping {}: no local binary", entry.uri);
            continue;
        }
        entry.type = kTypeEffect;
        entry.manufacturer = derive_four_char_code(entry.maker);
        // Two plug-ins of one maker whose URIs hash alike: the later one (in
        // lilv's URI order, so the same one every run) steps to another code.
        std::uint32_t salt = 0;
        // The salt starts at 0, and emplace fails on a pair already taken. A clash then retries
        // with salt 1, 2 and so on until this maker has an unused subtype.
        do {
            entry.subtype = derive_four_char_code(entry.uri, salt++);
        } while (!used_codes.emplace(entry.manufacturer, entry.subtype).second);
        entry.version = version_of(plugin, v);
        // The pointer refers into world_, which stays alive as long as this catalogue does.
        entry.plugin = plugin;
        catalogue->plugins_.push_back(std::move(entry));
    }
    return catalogue;
}

const std::vector<PresetEntry>& Lv2Catalogue::presets(const PluginEntry& entry) {
    // Presets are cached per plugin URI under mutex_. The returned reference stays valid because
    // each list lives behind its own unique_ptr, which inserting other entries does not move.
    std::lock_guard lock(mutex_);
    auto& slot = presets_[entry.uri];
    if (slot)
        return *slot;
    // The slot is filled before any check, so a failure (null world or plugin, no presets) is
    // cached as an empty list and not retried.
    slot = std::make_unique<std::vector<PresetEntry>>();
    if (world_ == nullptr || entry.plugin == nullptr)
        return *slot;

    Node preset_class(lilv_new_uri(world_, LV2_PRESETS__Preset));
    Node label_pred(lilv_new_uri(world_, kRdfsLabel));
    Nodes related(lilv_plugin_get_related(entry.plugin, preset_class.get()));
    if (!related)
        return *slot;
    LILV_FOREACH(nodes, it, related.get()) {
        const LilvNode* preset = lilv_nodes_get(related.get(), it);
        // The preset's resource is loaded into the world first, so its port values are present
        // when the state is built from it.
        lilv_world_load_resource(world_, preset);
        LilvState* state =
            lilv_state_new_from_world(world_, UridMap::instance().map_feature(), preset);
        if (state == nullptr)
            continue;
        PresetEntry p;
        p.state = state;
        if (const char* label = lilv_state_get_label(state))
            p.label = label;
        // When the state has no label, the preset's rdfs:label is used. A preset with neither
        // keeps an empty label.
        if (p.label.empty()) {
            if (Node l{lilv_world_get(world_, preset, label_pred.get(), nullptr)}) {
                p.label = string_of(l.get());
            }
        }
        slot->push_back(std::move(p));
    }
    return *slot;
}

SplitName split_display_name(const std::string& display, std::uint32_t subtype,
                             std::uint32_t manufacturer) {
    SplitName out;
    // Only the first ": " splits the name, so "Foo: Bar: Baz" gives maker "Foo" and name "Bar:
    // Baz". maker_of keeps ": " out of scanned makers so that this split lands on the boundary.
    const auto pos = display.find(": ");
    if (pos == std::string::npos) {
        out.name = display;
        out.maker = four_char_text(manufacturer);
    } else {
        out.maker = display.substr(0, pos);
        out.name = display.substr(pos + 2);
    }
    // An empty name, for example from "Foo: ", falls back to the text of the subtype code.
    if (out.name.empty())
        out.name = four_char_text(subtype);
    return out;
}

}  // namespace quillet::native::lv2
