// The operations of later parts of the program, as they behave until those
// parts are built: each reports that it is not available yet.
#include "quillet/ui/later_operations.hpp"

#include "quillet/ui/app.hpp"
#include "quillet/ui/engine_hooks.hpp"
#include "quillet/ui/menu_texts.hpp"
#include "quillet/ui/texts.hpp"

namespace quillet::ui {
namespace {

core::CoreResult<core::AssetRef> no_generator() {
    return tl::unexpected(core::CoreError::io_text("signal generators are not available yet"));
}

}  // namespace

void report_not_available(App& app, std::string_view what) {
    set_status_message(app, texts::kNotAvailableYet.format(app.language, what), true);
}

void apply_offline_effect(App& app, Effect /*effect*/, std::string name) {
    report_not_available(app, name);
}

core::CoreResult<core::AssetRef> generate_tone(std::string /*name*/, std::uint32_t /*rate*/,
                                               ToneShape /*shape*/, float /*frequency_hz*/,
                                               float /*amplitude*/, float /*duration_secs*/) {
    return no_generator();
}

core::CoreResult<core::AssetRef> generate_chirp(std::string /*name*/, std::uint32_t /*rate*/,
                                                float /*start_hz*/, float /*end_hz*/,
                                                float /*amplitude*/, float /*duration_secs*/) {
    return no_generator();
}

core::CoreResult<core::AssetRef> generate_noise(std::string /*name*/, std::uint32_t /*rate*/,
                                                float /*amplitude*/, float /*duration_secs*/) {
    return no_generator();
}

core::CoreResult<core::AssetRef> generate_silence(std::uint32_t /*rate*/) {
    return no_generator();
}

void insert_generated_clip(App& app, core::CoreResult<core::AssetRef> /*generated*/) {
    report_not_available(app, texts::kMenuGenerate(app.language));
}

void start_au_scan(App& /*app*/) {}

void select_output_device(App& app, std::optional<std::string> name) {
    choose_output_device(app, name);
    if (app.audio.last_audio_error) {
        set_status_message(app, *app.audio.last_audio_error, true);
    } else if (app.audio.engine) {
        set_status_message(app,
                           texts::kEngineStarted.format(app.language, kAudioSystemName,
                                                        app.audio.engine->device_name,
                                                        app.audio.engine->device_rate / 1000.0),
                           false);
    }
}

void clear_spectrogram_cache(App& /*app*/) {}

}  // namespace quillet::ui
