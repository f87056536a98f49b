#include "quillet/ui/app/generators.hpp"

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/menus/menu_texts.hpp"

namespace quillet::ui {
namespace {

core::CoreResult<core::AssetRef> no_generator() {
    return tl::unexpected(core::CoreError::io_text("signal generators are not available yet"));
}

}  // namespace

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

}  // namespace quillet::ui
