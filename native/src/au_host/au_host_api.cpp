// The exported plug-in host functions. Each checks its arguments as the
// interface promises, then forwards to the instance object and its backend. No
// exception leaves this file: a C caller cannot handle one.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "au_host/editor_list.hpp"
#include "au_host/error_text.hpp"
#include "au_host/hosted_unit.hpp"
#include "au_host/lv2/lv2_unit.hpp"
#include "au_host/lv2/lv2_world.hpp"
#include "quillet/base/log.hpp"
#include "quillet/native/au_host.hpp"

namespace {

constexpr const char* kLogTarget = "quillet_au";

using namespace quillet::native;

// Holds a copy of what the callback needs from one catalogue entry, so the scan can finish before
// any callback runs.
struct ListedEffect {
    std::uint32_t type, subtype, manufacturer, version;
    lv2::SplitName names;
};

// lilv's own default, used when LV2_PATH is not set.
constexpr const char* kLilvDefaultPath =
    "~/.lv2:/usr/lib/x86_64-linux-gnu/lv2:/usr/lib/lv2:/usr/local/lib/lv2";

// Writes the failure kind only when the caller supplied somewhere to put it; a null out is
// allowed.
void report_failure(QuilletAuCreateFailure* out, QuilletAuCreateFailure kind) {
    if (out != nullptr)
        *out = kind;
}

}  // namespace

namespace quillet::native {

// An LV2_PATH set to the empty text counts as unset and gives lilv's default list.
std::string plugin_search_path() {
    const char* path = std::getenv("LV2_PATH");
    return path != nullptr && *path != '\0' ? std::string(path) : std::string(kLilvDefaultPath);
}

}  // namespace quillet::native

extern "C" {

// Without a callback nothing is scanned at all.
void quillet_au_list_effects(QuilletAuListCallback callback, void* context) {
    if (callback == nullptr)
        return;
    // Entries are collected first, so a scan that throws calls the callback zero times rather than
    // for only part of the list.
    std::vector<ListedEffect> listed;
    try {
        // Every listing is a scan of what is installed now, so plug-ins
        // installed since the last one are found (and can be created).
        const auto catalogue = lv2::Lv2World::instance().rescan();
        for (const auto& e : catalogue->entries()) {
            // The "maker: name" text is split together with the subtype and manufacturer codes.
            // The callback receives the resulting name and maker, not the raw catalogue fields.
            const std::string display = e.maker + ": " + e.name;
            listed.push_back(
                ListedEffect{e.type, e.subtype, e.manufacturer, e.version,
                             lv2::split_display_name(display, e.subtype, e.manufacturer)});
        }
    } catch (const std::exception& ex) {
        // A failed scan is logged, and the caller sees an empty listing.
        quillet::base::log_warn(kLogTarget, "listing plug-ins failed: {}", ex.what());
        return;
    }
    // The name pointers belong to listed and stay valid only during each callback call.
    for (const auto& e : listed) {
        callback(context, e.type, e.subtype, e.manufacturer, e.version, e.names.name.c_str(),
                 e.names.maker.c_str());
    }
}

// The same as the reporting variant, without asking for a failure kind.
QuilletAuInstance* quillet_au_create(uint32_t type, uint32_t subtype, uint32_t manufacturer,
                                     uint32_t max_frames, char* error_buffer,
                                     size_t error_buffer_size, double sample_rate) {
    return quillet_au_create_reporting(type, subtype, manufacturer, max_frames, error_buffer,
                                       error_buffer_size, sample_rate, nullptr);
}

// Passes no URI, so the plug-in is found by its three codes alone.
QuilletAuInstance* quillet_au_create_reporting(uint32_t type, uint32_t subtype,
                                               uint32_t manufacturer, uint32_t max_frames,
                                               char* error_buffer, size_t error_buffer_size,
                                               double sample_rate,
                                               QuilletAuCreateFailure* out_failure) {
    return quillet_au_create_for_plugin(nullptr, type, subtype, manufacturer, max_frames,
                                        error_buffer, error_buffer_size, sample_rate, out_failure);
}

QuilletAuInstance* quillet_au_create_for_plugin(const char* plugin_uri, uint32_t type,
                                                uint32_t subtype, uint32_t manufacturer,
                                                uint32_t max_frames, char* error_buffer,
                                                size_t error_buffer_size, double sample_rate,
                                                QuilletAuCreateFailure* out_failure) {
    // Preset to general failure, so every return without its own kind reports FAILED. Only the
    // not-installed, timed-out and success paths overwrite it.
    report_failure(out_failure, QUILLET_AU_CREATE_FAILED);
    std::string error;
    try {
        auto catalogue = lv2::Lv2World::instance().current();
        const lv2::PluginEntry* entry = nullptr;
        // A non-empty URI is tried first. When the URI is null, empty or unknown, the lookup falls
        // back to the type, subtype and manufacturer codes.
        if (plugin_uri != nullptr && *plugin_uri != '\0')
            entry = catalogue->find_uri(plugin_uri);
        if (entry == nullptr)
            entry = catalogue->find(type, subtype, manufacturer);
        if (entry == nullptr) {
            write_error_text(error_buffer, error_buffer_size, text_plugin_not_installed());
            report_failure(out_failure, QUILLET_AU_CREATE_NOT_INSTALLED);
            return nullptr;
        }
        std::unique_ptr<QuilletAuInstance> shell;
        try {
            // A failed allocation here gets the allocation text, but the kind stays FAILED.
            shell = make_instance_shell(max_frames, sample_rate);
        } catch (const std::bad_alloc&) {
            write_error_text(error_buffer, error_buffer_size, text_scratch_allocation_failed());
            return nullptr;
        }
        bool timed_out = false;
        if (!lv2::Lv2Unit::create_into(*shell, std::move(catalogue), *entry, error, timed_out)) {
            // Uses the backend's own error text when it gave one, and the generic instantiation
            // text otherwise.
            write_error_text(error_buffer, error_buffer_size,
                             error.empty() ? text_instantiation_failed() : error);
            if (timed_out)
                report_failure(out_failure, QUILLET_AU_CREATE_TIMED_OUT);
            return nullptr;
        }
        report_failure(out_failure, QUILLET_AU_CREATE_OK);
        // Ownership passes to the caller, who must give the handle back through
        // quillet_au_destroy.
        return shell.release();
    } catch (const std::bad_alloc&) {
        write_error_text(error_buffer, error_buffer_size, text_scratch_allocation_failed());
    } catch (...) {
        write_error_text(error_buffer, error_buffer_size, text_instantiation_failed());
    }
    return nullptr;
}

// destroyed is set first so that quillet_au_set_sample_rate and quillet_au_open_window, which
// check it, refuse from then on. The editor is closed, with errors ignored, before the backend and
// then the handle are released. The handle must not be used afterwards.
void quillet_au_destroy(QuilletAuInstance* handle) {
    if (handle == nullptr)
        return;
    handle->destroyed.store(true);
    try {
        editor_close(handle);
    } catch (...) {
    }
    handle->window_open.store(false);
    if (handle->backend)
        handle->backend->release();
    handle->release();
}

void quillet_au_reset(QuilletAuInstance* handle) {
    if (handle == nullptr || !handle->backend)
        return;
    try {
        handle->backend->reset();
    } catch (...) {
    }
    // Cleared even when the backend's reset threw.
    handle->sample_time = 0.0;
}

int32_t quillet_au_process(QuilletAuInstance* handle, float* left, float* right, uint32_t frames) {
    // Null buffers or zero frames return 0 without touching the instance.
    if (handle == nullptr || left == nullptr || right == nullptr || frames == 0)
        return 0;
    return handle->process(left, right, frames);
}

int32_t quillet_au_set_sample_rate(QuilletAuInstance* handle, double sample_rate) {
    if (handle == nullptr || !handle->backend || handle->destroyed.load())
        return -1;
    const double rate = effective_sample_rate(sample_rate);
    // A unit left without render resources by a failed change is reconfigured
    // even at its old rate; otherwise it could never recover.
    if (std::fabs(rate - handle->sample_rate) < 1.0 && handle->backend->has_render_resources()) {
        return 0;
    }
    try {
        if (!handle->backend->reconfigure(rate))
            return -1;
    } catch (...) {
        return -1;
    }
    // Rate and sample time change only after a successful reconfigure. On failure the old values
    // stay.
    handle->sample_rate = rate;
    handle->sample_time = 0.0;
    return 0;
}

int32_t quillet_au_get_state(QuilletAuInstance* handle, uint8_t** out_bytes, size_t* out_length) {
    // Outputs are cleared before any check, so every failure, and an empty state, leaves a null
    // pointer and a length of 0.
    if (out_bytes != nullptr)
        *out_bytes = nullptr;
    if (out_length != nullptr)
        *out_length = 0;
    if (handle == nullptr || out_bytes == nullptr || out_length == nullptr || !handle->backend) {
        return -1;
    }
    try {
        auto bytes = handle->backend->save_state();
        if (!bytes)
            return -1;
        if (bytes->empty())
            return 0;
        // Copied into a malloc block so that the caller can release it with quillet_au_free_bytes.
        auto* copy = static_cast<uint8_t*>(std::malloc(bytes->size()));
        if (copy == nullptr)
            return -1;
        std::memcpy(copy, bytes->data(), bytes->size());
        *out_bytes = copy;
        *out_length = bytes->size();
        return 0;
    } catch (...) {
        return -1;
    }
}

// Matches the malloc in quillet_au_get_state; a null pointer does nothing.
void quillet_au_free_bytes(uint8_t* bytes) {
    std::free(bytes);
}

int32_t quillet_au_set_state(QuilletAuInstance* handle, const uint8_t* bytes, size_t length) {
    // A zero-length buffer is refused, so an empty state returned by quillet_au_get_state cannot
    // be passed back here.
    if (handle == nullptr || bytes == nullptr || length == 0 || !handle->backend)
        return -1;
    try {
        return handle->backend->restore_state({bytes, length}) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

void quillet_au_list_presets(QuilletAuInstance* handle, QuilletAuPresetCallback callback,
                             void* context) {
    if (handle == nullptr || callback == nullptr || !handle->backend)
        return;
    // Presets are copied first and the callback runs outside the try block. Each name pointer is
    // valid only during its call.
    std::vector<PresetInfo> presets;
    try {
        presets = handle->backend->presets();
    } catch (...) {
        return;
    }
    for (const auto& p : presets)
        callback(context, p.number, p.name.c_str());
}

int32_t quillet_au_select_preset(QuilletAuInstance* handle, int32_t number) {
    if (handle == nullptr || !handle->backend)
        return -1;
    try {
        if (!handle->backend->select_preset(number))
            return -1;
    } catch (...) {
        return -1;
    }
    // The state is marked dirty only when the preset was actually selected.
    handle->state_dirty.store(true);
    return 0;
}

double quillet_au_latency_secs(QuilletAuInstance* handle) {
    if (handle == nullptr || !handle->backend)
        return 0.0;
    return handle->backend->latency_secs();
}

int32_t quillet_au_take_state_dirty(QuilletAuInstance* handle) {
    if (handle == nullptr)
        return 0;
    // exchange reads and clears the flag in one step, so a flag set at the same moment is reported
    // once, either now or on the next call.
    return handle->state_dirty.exchange(false) ? 1 : 0;
}

int32_t quillet_au_take_output_fault(QuilletAuInstance* handle) {
    if (handle == nullptr)
        return 0;
    return handle->output_fault.exchange(false, std::memory_order_acq_rel) ? 1 : 0;
}

bool quillet_au_is_window_open(QuilletAuInstance* handle) {
    if (handle == nullptr)
        return false;
    return handle->window_open.load(std::memory_order_acquire);
}

void quillet_au_open_window(QuilletAuInstance* handle, const char* title) {
    // Refused once destroy has begun. Any error from the editor is swallowed.
    if (handle == nullptr || handle->destroyed.load(std::memory_order_acquire))
        return;
    try {
        // A null or empty title falls back to the plug-in format's name.
        std::string text = (title == nullptr || *title == '\0') ? std::string(kPluginFormatName)
                                                                : std::string(title);
        editor_open(handle, std::move(text));
    } catch (...) {
    }
}

void quillet_au_close_window(QuilletAuInstance* handle) {
    if (handle == nullptr)
        return;
    bool was_open = false;
    try {
        // If editor_close throws, was_open stays false and the state is not marked dirty.
        was_open = editor_close(handle);
    } catch (...) {
    }
    // Closing an editor is the moment its edits become the saved state.
    if (was_open)
        handle->state_dirty.store(true);
}

uint32_t quillet_au_parameter_count(QuilletAuInstance* handle) {
    if (handle == nullptr)
        return 0;
    return static_cast<uint32_t>(handle->parameters.size());
}

int32_t quillet_au_parameter_info(QuilletAuInstance* handle, uint32_t index,
                                  QuilletAuParameterInfo* out) {
    if (handle == nullptr || out == nullptr || index >= handle->parameters.size())
        return -1;
    const Parameter& p = handle->parameters[index];
    // The returned texts point into the instance's own parameter strings; the caller must not free
    // them.
    out->name = p.name.c_str();
    out->symbol = p.symbol.c_str();
    // Each limit is read separately, so together the three values are not one consistent snapshot.
    out->min_value = p.min_value.load(std::memory_order_relaxed);
    out->max_value = p.max_value.load(std::memory_order_relaxed);
    out->default_value = p.default_value.load(std::memory_order_relaxed);
    out->flags = p.flags;
    out->choice_count = static_cast<uint32_t>(p.choices.size());
    return 0;
}

int32_t quillet_au_parameter_choice(QuilletAuInstance* handle, uint32_t index, uint32_t choice,
                                    QuilletAuParameterChoice* out) {
    if (handle == nullptr || out == nullptr || index >= handle->parameters.size())
        return -1;
    const Parameter& p = handle->parameters[index];
    // Refused with -1 for a bad parameter index or a bad choice index alike.
    if (choice >= p.choices.size())
        return -1;
    out->label = p.choices[choice].label.c_str();
    out->value = p.choices[choice].value;
    return 0;
}

float quillet_au_get_parameter(QuilletAuInstance* handle, uint32_t index) {
    // A bad index also returns 0.0f, which looks the same as a real zero value.
    if (handle == nullptr || index >= handle->parameters.size())
        return 0.0f;
    return handle->parameters[index].value.load(std::memory_order_relaxed);
}

int32_t quillet_au_set_parameter(QuilletAuInstance* handle, uint32_t index, float value) {
    // NaN and infinite values are refused before clamping.
    if (handle == nullptr || index >= handle->parameters.size() || !std::isfinite(value)) {
        return -1;
    }
    Parameter& p = handle->parameters[index];
    // The value is stored after Parameter::clamp. The state is marked dirty even when the stored
    // value is unchanged.
    p.value.store(p.clamp(value), std::memory_order_relaxed);
    handle->state_dirty.store(true);
    return 0;
}

void quillet_au_list_open_editors(QuilletAuEditorCallback callback, void* context) {
    if (callback == nullptr)
        return;
    try {
        // Errors from the listing are swallowed, so the callback may have run for only some of the
        // editors.
        editor_list(callback, context);
    } catch (...) {
    }
}

}  // extern "C"
