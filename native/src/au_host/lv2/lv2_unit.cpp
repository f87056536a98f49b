/*
 * Wraps one LV2 plug-in as a UnitBackend. create_into builds the parameter list from the catalogue
 * entry's control-input ports, loads the binary, finds the descriptor and state interface, and
 * calls bring_up. bring_up instantiates the plug-in (two instances, one per side, for a one-in
 * one-out plug-in), connects every port, probes latency and restores carried state. Parameter
 * values live in the shared ParameterList and are copied into the control-input array before each
 * run, clamped to the port ranges at the current rate. Lifecycle work runs under lifecycle_, while
 * render takes no lock and only reads live_, which bring_up publishes last and shut_down_locked
 * zeroes first.
 */
#include "au_host/lv2/lv2_unit.hpp"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "au_host/error_text.hpp"
#include "au_host/lv2/urid_map.hpp"
#include "quillet/base/log.hpp"

namespace quillet::native::lv2 {
namespace {

constexpr const char* kLogTarget = "quillet_au::lv2";
// The number of frames run once to read the latency port; fewer when the scratch buffers are
// shorter.
constexpr std::uint32_t kLatencyProbeFrames = 256;
constexpr std::uint32_t kStateFlags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

// Stores a value that came from outside (a saved state, a preset) into a
// parameter: not finite is ignored, the rest is clamped into the port's range.
void store_untrusted(Parameter& p, double value) {
    // NaN and infinities leave the parameter unchanged, including the NaN that
    // set_preset_port_value passes for a value it cannot convert.
    if (!std::isfinite(value))
        return;
    const float lo = p.min_value.load(std::memory_order_relaxed);
    const float hi = p.max_value.load(std::memory_order_relaxed);
    if (std::isfinite(lo))
        value = std::max(value, static_cast<double>(lo));
    if (std::isfinite(hi))
        value = std::min(value, static_cast<double>(hi));
    // Clamping is done in double. With an open bound, a value such as 1e300 still fits no float,
    // so it is dropped rather than stored as infinity.
    if (std::fabs(value) > FLT_MAX)
        return;
    p.value.store(static_cast<float>(value), std::memory_order_relaxed);
}

// Gathers the properties a plug-in hands over during a save. total counts their bytes, and
// overflow marks a property refused for size or allocation, which makes the save fail.
struct SaveCollector {
    std::vector<AuStateProperty> properties;
    std::size_t total = 0;
    bool overflow = false;
};

LV2_State_Status store_property(LV2_State_Handle handle, std::uint32_t key, const void* value,
                                std::size_t size, std::uint32_t type, std::uint32_t flags) {
    auto* c = static_cast<SaveCollector*>(handle);
    // Only plain data can go into a project file.
    if ((flags & LV2_STATE_IS_POD) == 0)
        return LV2_STATE_ERR_BAD_FLAGS;
    auto& urids = UridMap::instance();
    const char* key_uri = urids.unmap(key);
    const char* type_uri = urids.unmap(type);
    // A key or type that was never mapped in this process cannot be written out by URI; null data
    // is accepted only with size 0.
    if (key_uri == nullptr || type_uri == nullptr || (value == nullptr && size != 0)) {
        return LV2_STATE_ERR_UNKNOWN;
    }
    // size is checked on its own first, so the sum is formed only with size at most
    // kMaxAuStateBytes, and total never exceeds that limit.
    if (size > kMaxAuStateBytes || c->total + size > kMaxAuStateBytes) {
        c->overflow = true;
        return LV2_STATE_ERR_UNKNOWN;
    }
    try {
        AuStateProperty p;
        p.key = key_uri;
        p.type = type_uri;
        p.flags = flags;
        const auto* bytes = static_cast<const std::uint8_t*>(value);
        p.value.assign(bytes, bytes + size);
        c->total += size;
        c->properties.push_back(std::move(p));
    } catch (...) {
        c->overflow = true;
        return LV2_STATE_ERR_UNKNOWN;
    }
    return LV2_STATE_SUCCESS;
}

// One property prepared for restore: URIDs mapped in this process, and a pointer into the caller's
// property vector that is valid only during the restore call.
struct RestoreItem {
    LV2_URID key;
    LV2_URID type;
    std::uint32_t flags;
    const std::vector<std::uint8_t>* value;
};

const void* retrieve_property(LV2_State_Handle handle, std::uint32_t key, std::size_t* size,
                              std::uint32_t* type, std::uint32_t* flags) {
    // A property that is present but empty gets a non-null pointer with size 0, so the plug-in
    // does not mistake it for a missing key, which returns null.
    static const std::uint8_t kEmpty = 0;
    const auto* items = static_cast<const std::vector<RestoreItem>*>(handle);
    // Linear search; the first item with a matching key wins.
    for (const auto& item : *items) {
        if (item.key != key)
            continue;
        if (size)
            *size = item.value->size();
        if (type)
            *type = item.type;
        if (flags)
            *flags = item.flags;
        return item.value->empty() ? &kEmpty : item.value->data();
    }
    return nullptr;
}

void set_preset_port_value(const char* symbol, void* user_data, const void* value,
                           std::uint32_t size, std::uint32_t type) {
    // user_data is the unit's ParameterList; a port value whose symbol matches no parameter is
    // ignored.
    auto* parameters = static_cast<ParameterList*>(user_data);
    if (symbol == nullptr || value == nullptr)
        return;
    Parameter* p = parameters->find_symbol(symbol);
    if (p == nullptr)
        return;
    auto& urids = UridMap::instance();
    // Stays NaN for any other type or a size that does not match, and store_untrusted then ignores
    // it.
    double v = NAN;
    if (type == urids.map(LV2_ATOM__Float) && size == sizeof(float)) {
        float f;
        std::memcpy(&f, value, sizeof f);
        v = f;
    } else if (type == urids.map(LV2_ATOM__Double) && size == sizeof(double)) {
        std::memcpy(&v, value, sizeof v);
    } else if ((type == urids.map(LV2_ATOM__Int) || type == urids.map(LV2_ATOM__Bool)) &&
               size == sizeof(std::int32_t)) {
        std::int32_t i;
        std::memcpy(&i, value, sizeof i);
        v = i;
    } else if (type == urids.map(LV2_ATOM__Long) && size == sizeof(std::int64_t)) {
        std::int64_t i;
        std::memcpy(&i, value, sizeof i);
        v = static_cast<double>(i);
    }
    store_untrusted(*p, v);
}

}  // namespace

Lv2Unit::Lv2Unit(std::shared_ptr<Lv2Catalogue> catalogue, const PluginEntry& entry,
                 const std::vector<PresetEntry>& presets, ParameterList& parameters,
                 const ScratchBuffers& buffers)
    : catalogue_(std::move(catalogue)),
      entry_(entry),
      presets_(presets),
      parameters_(parameters),
      buffers_(buffers) {
    // A plug-in with one audio input and one output runs as two instances, left and right, and
    // reports two channels each way.
    const bool dual_mono = entry.audio_inputs == 1 && entry.audio_outputs == 1;
    instance_count_ = dual_mono ? 2 : 1;
    input_channels_ = dual_mono ? 2 : entry.audio_inputs;
    output_channels_ = dual_mono ? 2 : entry.audio_outputs;
    // Control arrays are indexed by port index. Both instances share the control inputs, while
    // each instance writes its own control outputs.
    control_in_.assign(entry.ports.size(), 0.0f);
    control_out_[0].assign(entry.ports.size(), 0.0f);
    control_out_[1].assign(entry.ports.size(), 0.0f);
    // The sidechain input reads silence_ and surplus outputs write into discard_; both are as long
    // as the scratch buffers.
    silence_.assign(buffers.frames, 0.0f);
    discard_.assign(buffers.frames, 0.0f);
    for (const auto& port : entry.ports) {
        // parameter_ports_[k] is the port behind parameters_[k], because create_into fills the
        // parameter list in the same port order.
        if (port.role == PortRole::ControlIn)
            parameter_ports_.push_back(port.index);
    }
    // The bounds stay open until apply_port_ranges sets the ranges for a rate.
    port_min_.assign(parameter_ports_.size(), -INFINITY);
    port_max_.assign(parameter_ports_.size(), INFINITY);
}

void Lv2Unit::apply_port_ranges(double sample_rate) noexcept {
    const auto scaled = [&](const PortInfo& port, float v) {
        // A rate-relative bound is a fraction of the rate: 0.5 at 48000 Hz becomes 24000.
        return port.rate_relative ? static_cast<float>(v * sample_rate) : v;
    };
    for (std::size_t k = 0; k < parameter_ports_.size(); ++k) {
        const PortInfo& port = entry_.ports[parameter_ports_[k]];
        Parameter& p = parameters_[k];
        const float lo = scaled(port, port.min_value);
        const float hi = scaled(port, port.max_value);
        p.min_value.store(lo, std::memory_order_relaxed);
        p.max_value.store(hi, std::memory_order_relaxed);
        // The default is clamped into the scaled range.
        p.default_value.store(p.clamp(scaled(port, port.default_value)), std::memory_order_relaxed);
        // Open bounds become infinities, so the min/max clamp in copy_parameters_to_ports leaves
        // that side alone.
        port_min_[k] = std::isfinite(lo) ? lo : -INFINITY;
        port_max_[k] = std::isfinite(hi) ? hi : INFINITY;
        // Control inputs start at the defaults; the values in parameters_ are not changed here.
        control_in_[parameter_ports_[k]] = p.default_value.load(std::memory_order_relaxed);
    }
}

Lv2Unit::~Lv2Unit() {
    release();
}

bool Lv2Unit::create_into(QuilletAuInstance& shell, std::shared_ptr<Lv2Catalogue> catalogue,
                          const PluginEntry& entry, std::string& error, bool& timed_out) {
    const auto& presets = catalogue->presets(entry);

    std::size_t controls = 0;
    // Counted first so the list is sized once; it never grows afterwards.
    for (const auto& port : entry.ports)
        controls += port.role == PortRole::ControlIn ? 1 : 0;
    shell.parameters = ParameterList(controls);
    std::size_t k = 0;
    for (const auto& port : entry.ports) {
        if (port.role != PortRole::ControlIn)
            continue;
        Parameter& p = shell.parameters[k++];
        p.name = port.name;
        p.symbol = port.symbol;
        p.flags = (port.logarithmic ? QUILLET_AU_PARAMETER_LOGARITHMIC : 0u) |
                  (port.toggled ? QUILLET_AU_PARAMETER_TOGGLED : 0u) |
                  (port.integer ? QUILLET_AU_PARAMETER_INTEGER : 0u) |
                  (port.enumeration ? QUILLET_AU_PARAMETER_ENUMERATION : 0u);
        for (const auto& point : port.scale_points)
            p.choices.push_back(ParameterChoice{point.label, point.value});
    }

    // The unit keeps references to the shell's parameters and buffers, so it must not outlive the
    // shell, which owns it through backend.
    std::unique_ptr<Lv2Unit> unit(
        new Lv2Unit(std::move(catalogue), entry, presets, shell.parameters, shell.buffers));
    // Every value starts at its default at the rate the unit is made for; a
    // value keeps its own unit (a cut-off in Hz) across later rate changes.
    unit->apply_port_ranges(shell.sample_rate);
    for (std::size_t i = 0; i < shell.parameters.size(); ++i) {
        Parameter& p = shell.parameters[i];
        p.value.store(p.default_value.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    std::string why;
    unit->library_ = open_library(entry.library_path, why);
    // The loader's message goes to the log; the caller gets the generic failure text.
    if (!unit->library_) {
        base::log_warn(kLogTarget, "cannot load {}: {}", entry.library_path, why);
        error = text_instantiation_failed();
        return false;
    }
    unit->descriptor_ = find_descriptor(*unit->library_, entry.uri);
    // instantiate, connect_port, run and cleanup are called without further checks, so a
    // descriptor missing any of them is refused; activate and deactivate are optional.
    if (unit->descriptor_ == nullptr || unit->descriptor_->instantiate == nullptr ||
        unit->descriptor_->connect_port == nullptr || unit->descriptor_->run == nullptr ||
        unit->descriptor_->cleanup == nullptr) {
        error = text_instantiation_failed();
        return false;
    }
    // Queried under the library lock. State is used only when both save and restore exist.
    if (unit->descriptor_->extension_data != nullptr) {
        std::lock_guard lock(unit->library_->lock);
        const auto* iface = static_cast<const LV2_State_Interface*>(
            unit->descriptor_->extension_data(LV2_STATE__interface));
        if (iface != nullptr && iface->save != nullptr && iface->restore != nullptr) {
            unit->state_interface_ = iface;
        }
    }
    // On failure the unit is destroyed when this function returns, and the shell keeps no backend.
    if (!unit->bring_up(shell.sample_rate, error, &timed_out))
        return false;
    shell.backend = std::move(unit);
    return true;
}

bool Lv2Unit::bring_up(double sample_rate, std::string& error, bool* timed_out) {
    // Shared with the helper thread, so an instance that arrives after a time-out still has its
    // features.
    auto features = std::make_shared<HostFeatures>(sample_rate, buffers_.frames);
    auto result = instantiate_with_timeout(library_, descriptor_, sample_rate, entry_.bundle_path,
                                           features, instance_count_);
    // timed_out is optional; reconfigure passes none.
    if (result.timed_out) {
        if (timed_out != nullptr)
            *timed_out = true;
        error = text_instantiation_timed_out();
        return false;
    }
    if (result.handles.size() != instance_count_) {
        error = text_instantiation_failed();
        return false;
    }
    // Everything up to publishing live_ runs under lifecycle_, which render does not take.
    std::lock_guard lock(lifecycle_);
    features_ = std::move(features);
    for (unsigned i = 0; i < instance_count_; ++i)
        handles_[i] = result.handles[i];
    // Ranges are recomputed for this rate, while parameter values keep their own units.
    apply_port_ranges(sample_rate);
    connect_and_activate_locked();
    measure_latency_locked(sample_rate);
    // State saved before a rate change, or restored while no instance was live, goes into the new
    // instances.
    if (state_interface_ != nullptr && !carried_properties_.empty()) {
        restore_properties_locked(carried_properties_);
    }
    carried_properties_.clear();
    // Published last with release order, pairing with the acquire in render, so render uses the
    // handles only after they are connected and activated.
    live_.store(instance_count_, std::memory_order_release);
    return true;
}

void Lv2Unit::connect_and_activate_locked() {
    for (unsigned inst = 0; inst < instance_count_; ++inst) {
        LV2_Handle h = handles_[inst];
        unsigned audio_in = 0;
        unsigned audio_out = 0;
        for (const auto& port : entry_.ports) {
            void* buffer = nullptr;
            switch (port.role) {
                case PortRole::AudioIn:
                    // In dual mono each instance takes the side matching its number; otherwise
                    // audio ports take scratch buffers in port order.
                    buffer = buffers_.in[instance_count_ == 2 ? inst : audio_in++];
                    break;
                case PortRole::AudioOut:
                    buffer = buffers_.out[instance_count_ == 2 ? inst : audio_out++];
                    break;
                case PortRole::SidechainIn:
                    buffer = silence_.data();
                    break;
                case PortRole::ExtraAudioOut:
                    buffer = discard_.data();
                    break;
                case PortRole::ControlIn:
                    buffer = &control_in_[port.index];
                    break;
                case PortRole::ControlOut:
                    buffer = &control_out_[inst][port.index];
                    break;
                case PortRole::Unconnected:
                    buffer = nullptr;
                    break;
            }
            descriptor_->connect_port(h, port.index, buffer);
        }
        // activate is optional in a descriptor.
        if (descriptor_->activate)
            descriptor_->activate(h);
    }
}

void Lv2Unit::measure_latency_locked(double sample_rate) {
    // The latency port is written by run() only: run once on silence, read it,
    // then reset so the probe leaves nothing behind.
    if (!entry_.latency_port) {
        latency_secs_.store(0.0);
        return;
    }
    // Both scratch sides are cleared even for a mono unit, so the probe runs on silence.
    const std::uint32_t n = std::min(kLatencyProbeFrames, buffers_.frames);
    for (int c = 0; c < 2; ++c) {
        std::fill_n(buffers_.in[c], buffers_.frames, 0.0f);
        std::fill_n(buffers_.out[c], buffers_.frames, 0.0f);
    }
    copy_parameters_to_ports();
    for (unsigned i = 0; i < instance_count_; ++i)
        descriptor_->run(handles_[i], n);
    double latency = 0.0;
    // Read from the first instance only. For example, 64 frames at 48000 Hz gives about 1.33 ms.
    const float frames = control_out_[0][*entry_.latency_port];
    if (std::isfinite(frames) && frames > 0.0f)
        latency = frames / sample_rate;
    latency_secs_.store(latency);
    // Deactivate followed by activate drops whatever the probe run left in each instance.
    for (unsigned i = 0; i < instance_count_; ++i) {
        if (descriptor_->deactivate)
            descriptor_->deactivate(handles_[i]);
        if (descriptor_->activate)
            descriptor_->activate(handles_[i]);
    }
    for (int c = 0; c < 2; ++c)
        std::fill_n(buffers_.out[c], buffers_.frames, 0.0f);
}

void Lv2Unit::shut_down_locked() noexcept {
    // Zeroed before the handles are cleaned up, so a later render returns the no-resources status
    // instead of running a handle that is gone.
    const unsigned live = live_.exchange(0, std::memory_order_acq_rel);
    for (unsigned i = 0; i < live; ++i) {
        if (descriptor_->deactivate)
            descriptor_->deactivate(handles_[i]);
        descriptor_->cleanup(handles_[i]);
        handles_[i] = nullptr;
    }
    // Released after cleanup, because an instance may hold pointers into the features.
    features_.reset();
}

void Lv2Unit::copy_parameters_to_ports() noexcept {
    // Values are clamped when set, but against the range of the rate they were
    // set at: after a rate change a frequency may lie past the new Nyquist.
    for (std::size_t k = 0; k < parameter_ports_.size(); ++k) {
        const float v = parameters_[k].value.load(std::memory_order_relaxed);
        // Only the port sees the clamped value. At 22050 Hz with a rate-relative maximum of 0.5, a
        // cut-off of 20000 Hz reaches the port as 11025, while the parameter keeps 20000, so a
        // return to 48000 Hz brings it back.
        control_in_[parameter_ports_[k]] = std::min(std::max(v, port_min_[k]), port_max_[k]);
    }
}

std::int32_t Lv2Unit::render(std::uint32_t frames) noexcept {
    const unsigned live = live_.load(std::memory_order_acquire);
    if (live == 0)
        return QUILLET_AU_ERR_NO_RENDER_RESOURCES;
    copy_parameters_to_ports();
    // Each instance runs the same number of frames; in dual mono they read and write separate
    // scratch sides.
    for (unsigned i = 0; i < live; ++i)
        descriptor_->run(handles_[i], frames);
    return 0;
}

void Lv2Unit::reset() {
    std::lock_guard lock(lifecycle_);
    const unsigned live = live_.load(std::memory_order_acquire);
    // Deactivate followed by activate resets each live instance's state.
    for (unsigned i = 0; i < live; ++i) {
        if (descriptor_->deactivate)
            descriptor_->deactivate(handles_[i]);
        if (descriptor_->activate)
            descriptor_->activate(handles_[i]);
    }
}

bool Lv2Unit::reconfigure(double sample_rate) {
    {
        std::lock_guard lock(lifecycle_);
        if (live_.load() > 0 && state_interface_ != nullptr) {
            bool ok = true;
            // If saving fails, carried_properties_ keeps what it held before.
            auto properties = save_properties_locked(ok);
            if (ok)
                carried_properties_ = std::move(properties);
        }
        shut_down_locked();
    }
    std::string error;
    // Called outside the lock, since bring_up waits for instantiation and takes lifecycle_ itself.
    // On failure live_ stays 0 and carried_properties_ is kept, so save_state still returns that
    // state.
    if (!bring_up(sample_rate, error)) {
        base::log_warn(kLogTarget, "{} at {} Hz: {}", entry_.uri, sample_rate, error);
        return false;
    }
    return true;
}

bool Lv2Unit::has_render_resources() const noexcept {
    return live_.load(std::memory_order_acquire) > 0;
}

double Lv2Unit::latency_secs() const noexcept {
    return latency_secs_.load();
}

std::vector<AuStateProperty> Lv2Unit::save_properties_locked(bool& ok) {
    SaveCollector collector;
    // Saved from the first instance only.
    const LV2_State_Status status = state_interface_->save(handles_[0], store_property, &collector,
                                                           kStateFlags, features_->list);
    // The properties are returned even when ok is false; every caller discards them in that case.
    ok = !collector.overflow && status == LV2_STATE_SUCCESS;
    return std::move(collector.properties);
}

void Lv2Unit::restore_properties_locked(const std::vector<AuStateProperty>& properties) {
    auto& urids = UridMap::instance();
    std::vector<RestoreItem> items;
    items.reserve(properties.size());
    for (const auto& p : properties) {
        items.push_back(
            RestoreItem{urids.map(p.key.c_str()), urids.map(p.type.c_str()), p.flags, &p.value});
    }
    // Inside bring_up live_ is still 0, so the instance count is used there; null handles are
    // skipped.
    const unsigned live = live_.load() > 0 ? live_.load() : instance_count_;
    for (unsigned i = 0; i < live; ++i) {
        if (handles_[i] == nullptr)
            continue;
        const LV2_State_Status status = state_interface_->restore(
            handles_[i], retrieve_property, &items, kStateFlags, features_->list);
        // A refusal is only logged; the restore is not reported as failed.
        if (status != LV2_STATE_SUCCESS) {
            base::log_warn(kLogTarget, "{} refused part of its saved state ({})", entry_.uri,
                           static_cast<int>(status));
        }
    }
}

std::optional<std::vector<std::uint8_t>> Lv2Unit::save_state() {
    AuStateDocument doc;
    doc.plugin_uri = entry_.uri;
    for (std::size_t k = 0; k < parameters_.size(); ++k) {
        doc.controls.push_back(AuStateControl{
            parameters_[k].symbol,
            static_cast<double>(parameters_[k].value.load(std::memory_order_relaxed))});
    }
    {
        std::lock_guard lock(lifecycle_);
        // With no live instance, the state carried across a failed rate change, if any, is saved
        // instead.
        if (live_.load() > 0 && state_interface_ != nullptr) {
            bool ok = true;
            doc.properties = save_properties_locked(ok);
            if (!ok)
                return std::nullopt;
        } else {
            doc.properties = carried_properties_;
        }
    }
    // No controls and no properties gives an empty vector, meaning the unit has no state.
    if (doc.controls.empty() && doc.properties.empty())
        return std::vector<std::uint8_t>{};
    return encode_au_state_document(doc);
}

bool Lv2Unit::restore_state(std::span<const std::uint8_t> bytes) {
    auto doc = decode_au_state_document(bytes);
    // A state for another plug-in is refused as a whole: its values would be
    // matched to our ports by symbol alone.
    if (!doc || doc->plugin_uri != entry_.uri)
        return false;
    // Controls whose symbol matches no parameter are skipped; the others pass through
    // store_untrusted.
    for (const auto& c : doc->controls) {
        if (Parameter* p = parameters_.find_symbol(c.symbol))
            store_untrusted(*p, c.value);
    }
    if (state_interface_ == nullptr || doc->properties.empty())
        return true;
    std::lock_guard lock(lifecycle_);
    if (live_.load() > 0) {
        restore_properties_locked(doc->properties);
    } else {
        // Kept for the next bring_up, which restores it into the new instances.
        carried_properties_ = std::move(doc->properties);
    }
    return true;
}

std::vector<PresetInfo> Lv2Unit::presets() const {
    std::vector<PresetInfo> out;
    out.reserve(presets_.size());
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        // A preset's number is its index in the catalogue's list, and a preset without a label is
        // shown as "Preset".
        out.push_back(PresetInfo{static_cast<std::int32_t>(i),
                                 presets_[i].label.empty() ? "Preset" : presets_[i].label});
    }
    return out;
}

bool Lv2Unit::select_preset(std::int32_t number) {
    if (number < 0 || static_cast<std::size_t>(number) >= presets_.size())
        return false;
    const LilvState* state = presets_[static_cast<std::size_t>(number)].state;
    // Port values go through set_preset_port_value into the parameters, so they reach the plug-in
    // at the next render.
    lilv_state_emit_port_values(state, set_preset_port_value, &parameters_);
    if (state_interface_ != nullptr && lilv_state_get_num_properties(state) > 0) {
        std::lock_guard lock(lifecycle_);
        const unsigned live = live_.load();
        for (unsigned i = 0; i < live; ++i) {
            // A LilvInstance built on the stack around the existing handle, so lilv can call the
            // plug-in's restore.
            LilvInstance instance{descriptor_, handles_[i], nullptr};
            lilv_state_restore(state, &instance, nullptr, nullptr, kStateFlags, features_->list);
        }
    }
    // Returns true even when no instance is live; in that case only the parameter values changed.
    return true;
}

void Lv2Unit::release() noexcept {
    // A null descriptor means create_into stopped before any instance existed, and
    // shut_down_locked would dereference descriptor_.
    if (descriptor_ == nullptr)
        return;
    std::lock_guard lock(lifecycle_);
    shut_down_locked();
}

}  // namespace quillet::native::lv2
