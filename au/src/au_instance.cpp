/*
 * Wraps one native plug-in handle. `create` decodes the slot's saved state, creates the plug-in
 * through the host, lists its presets, reads its latency and then applies the state. After that,
 * `lock` guards the handle for every state restore, rate change, reset, preset choice and destroy.
 * `applied_revision`, `sample_rate` and `needs_reconfiguration_` are atomics, so the common case
 * where nothing changed is decided before taking that lock, and the check is repeated once the
 * lock is held. Render failures are counted in `failure_runs_`, and `report_render_failures` logs
 * one warning each time that count moves.
 */
#include "quillet/au/au_instance.hpp"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "quillet/au/au_state_codec.hpp"
#include "quillet/base/log.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/native/au_state_document.hpp"

namespace quillet::au {
namespace {

constexpr const char* kLogTarget = "quillet_au";
// The host writes its error text into a buffer of this size; `lossy_utf8` never reads past it,
// even when no NUL was written.
constexpr std::size_t kErrorBufferSize = 512;

// The host's text up to its first NUL, with every invalid UTF-8 sequence
// replaced by U+FFFD.
std::string lossy_utf8(const char* text, std::size_t max) {
    // `strnlen` stops at `max`, so a buffer the host left without a NUL is cut at `max` bytes.
    return base::replace_invalid_utf8(std::string_view(text, strnlen(text, max)));
}

// Callback for `quillet_au_list_presets`; `context` must point at a `std::vector<AuPreset>`. A
// null or empty name becomes a numbered label, so preset 3 with no name is listed as "Preset 3".
// At most 4096 bytes of a name are read.
void on_listed_preset(void* context, std::int32_t number, const char* name) {
    auto* presets = static_cast<std::vector<AuPreset>*>(context);
    std::string text = name != nullptr ? lossy_utf8(name, 4096) : std::string();
    if (text.empty())
        text = fmt::format("Preset {}", number);
    presets->push_back(AuPreset{std::move(text), number});
}

// Only the two codes named here map to their own reasons; every other code, including unknown
// ones, becomes `Failed`.
AuLoadFailure load_failure_of(QuilletAuCreateFailure failure) {
    switch (failure) {
        case QUILLET_AU_CREATE_NOT_INSTALLED:
            return AuLoadFailure::NotInstalled;
        case QUILLET_AU_CREATE_TIMED_OUT:
            return AuLoadFailure::TimedOut;
        default:
            return AuLoadFailure::Failed;
    }
}

// Raises a rate below `kAuMinSampleRate` to that minimum, so a rate of 0 still creates a usable
// instance.
std::uint32_t at_least_min_rate(std::uint32_t rate) {
    return std::max(rate, kAuMinSampleRate);
}

}  // namespace

tl::expected<std::unique_ptr<AuInstance>, AuError> AuInstance::create(
    const settings::AuPluginSlot& slot, std::uint32_t sample_rate) {
    const std::uint32_t rate = at_least_min_rate(sample_rate);
    std::optional<std::vector<std::uint8_t>> state;
    if (slot.state_plist_b64)
        state = decode_state_b64(*slot.state_plist_b64);
    // A saved state names its plug-in by URI, which is looked up first: the
    // codes are derived from the maker's name too, which a new version of a
    // plug-in package may spell differently. The slot keeps its codes.
    std::string plugin_uri;
    if (state && !state->empty()) {
        if (const auto document = native::decode_au_state_document(*state))
            plugin_uri = document->plugin_uri;
    }
    // Zero-filled, so when the host writes no text the error message carries an empty string.
    char error[kErrorBufferSize] = {};
    QuilletAuCreateFailure failure = QUILLET_AU_CREATE_OK;
    QuilletAuInstance* handle = quillet_au_create_for_plugin(
        plugin_uri.c_str(), slot.component_type, slot.component_subtype,
        slot.component_manufacturer, kAuMaxFramesPerRender, error, sizeof error,
        static_cast<double>(rate), &failure);
    if (handle == nullptr) {
        return tl::make_unexpected(
            AuError::create_failed(lossy_utf8(error, sizeof error), load_failure_of(failure)));
    }
    std::unique_ptr<AuInstance> instance(new AuInstance());
    instance->handle = handle;
    instance->slot_id_ = slot.id;
    instance->type_ = slot.component_type;
    instance->subtype_ = slot.component_subtype;
    instance->manufacturer_ = slot.component_manufacturer;
    // Presets are listed before the saved state is applied, so the list reflects what the plug-in
    // offers and not the selection in the state.
    quillet_au_list_presets(handle, on_listed_preset, &instance->presets);
    instance->latency_secs.store(quillet_au_latency_secs(handle));
    if (state && !state->empty()) {
        std::lock_guard lock(instance->lock);
        // Refused state is ignored: the plug-in keeps its defaults.
        (void)quillet_au_set_state(handle, state->data(), state->size());
    }
    // Recorded even when there was no state or it was refused, so `sync_state` does not reapply
    // the same revision.
    instance->applied_revision = slot.state_revision;
    instance->sample_rate = rate;
    return instance;
}

// Destroys the handle first, then reports, so a failure run recorded before teardown is still
// logged once.
AuInstance::~AuInstance() {
    destroy();
    report_render_failures();
}

// The handle is null afterwards, and the locked methods check for null, so repeated calls do
// nothing.
void AuInstance::destroy() {
    std::lock_guard guard(lock);
    if (handle != nullptr) {
        quillet_au_destroy(handle);
        handle = nullptr;
    }
}

void AuInstance::sync_state(const settings::AuPluginSlot& slot) {
    // Checked first without the lock: this runs after every publish.
    if (applied_revision.load() == slot.state_revision)
        return;
    std::lock_guard guard(lock);
    if (applied_revision.load() == slot.state_revision)
        return;
    if (handle != nullptr && slot.state_plist_b64) {
        const auto bytes = decode_state_b64(*slot.state_plist_b64);
        if (bytes && !bytes->empty()) {
            (void)quillet_au_set_state(handle, bytes->data(), bytes->size());
        }
    }
    // Recorded also when nothing could be applied, so a bad text is not retried.
    applied_revision = slot.state_revision;
}

// Returns false when the handle is gone or the host refuses the rate. A refusal sets
// `needs_reconfiguration_`, so a later call with the same rate tries again instead of returning
// early. Latency is read again after a change because the host reports it per rate.
bool AuInstance::apply_sample_rate(std::uint32_t rate) {
    rate = at_least_min_rate(rate);
    if (rate == sample_rate.load() && !needs_reconfiguration_.load())
        return true;
    std::lock_guard guard(lock);
    if (handle == nullptr)
        return false;
    if (rate == sample_rate.load() && !needs_reconfiguration_.load())
        return true;
    if (quillet_au_set_sample_rate(handle, static_cast<double>(rate)) != 0) {
        needs_reconfiguration_.store(true);
        return false;
    }
    sample_rate = rate;
    needs_reconfiguration_.store(false);
    latency_secs.store(quillet_au_latency_secs(handle));
    return true;
}

void AuInstance::reset() {
    std::lock_guard guard(lock);
    if (handle != nullptr)
        quillet_au_reset(handle);
}

bool AuInstance::select_preset(std::int32_t number) {
    std::lock_guard guard(lock);
    return handle != nullptr && quillet_au_select_preset(handle, number) == 0;
}

// A title holding a NUL would be cut short by `c_str()`, so such a title is replaced by the format
// name.
void AuInstance::open_window(std::string_view title) {
    std::string text(title);
    if (text.find('\0') != std::string::npos)
        text = std::string(native::kPluginFormatName);
    quillet_au_open_window(handle, text.c_str());
}

// Compares only the three component codes, not the slot id or its state.
bool AuInstance::matches(const settings::AuPluginSlot& slot) const noexcept {
    return slot.component_type == type_ && slot.component_subtype == subtype_ &&
           slot.component_manufacturer == manufacturer_;
}

// Rounds rate times latency in seconds; for example 48000 × 0.005 gives 240 frames. Zero,
// negative, NaN and infinite results give 0. Results from 9e18 up return `UINT64_MAX`, because
// `llround` cannot hold values past about 9.22e18.
std::uint64_t AuInstance::latency_frames(std::uint32_t rate) const noexcept {
    const double frames = static_cast<double>(rate) * latency_secs.load(std::memory_order_relaxed);
    if (!(frames > 0.0) || !std::isfinite(frames))
        return 0;
    if (frames >= 9.0e18)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(std::llround(frames));
}

bool AuInstance::needs_reconfiguration() const noexcept {
    return needs_reconfiguration_.load(std::memory_order_relaxed);
}

// `report_lock_` keeps two callers, such as the housekeeper and the destructor, from logging the
// same run twice. Each change in the count since the last report logs once, with only the latest
// status.
void AuInstance::report_render_failures() {
    std::lock_guard guard(report_lock_);
    const std::uint64_t runs = failure_runs_.load(std::memory_order_acquire);
    if (runs == reported_failure_runs_)
        return;
    reported_failure_runs_ = runs;
    base::log_warn(kLogTarget, "{} render returned status {}", native::kPluginFormatName,
                   last_failure_status_.load(std::memory_order_relaxed));
}

}  // namespace quillet::au
