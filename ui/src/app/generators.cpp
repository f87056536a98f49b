// Signal generators: synthetic stereo audio written in 2048-frame chunks into a
// new ".sf32" temporary file, which becomes an asset; and the insertion of
// such an asset on a new track.
#include "quillet/ui/app/generators.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "quillet/core/temp_file.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/timeline/zoom.hpp"

namespace quillet::ui {
namespace {

// A chunk holds 2048 interleaved stereo pairs, which is 4096 floats.
constexpr std::size_t kChunkFrames = 2048;

// Writes `frames` stereo frames, `frame(n, left, right)` giving each, into a
// new sample file and maps it as an asset. A failure removes the file.
template <class FrameFn>
core::CoreResult<core::AssetRef> write_generated(std::string name, std::uint32_t rate,
                                                 std::uint64_t frames, FrameFn frame) {
    // If the writer cannot be created, its error is returned and no samples are produced.
    auto writer = core::SampleFileWriter::create();
    if (!writer)
        return tl::unexpected(writer.error());
    std::vector<float> chunk(kChunkFrames * 2);
    for (std::uint64_t done = 0; done < frames;) {
        // The last chunk is shorter: 5000 frames are written as 2048, 2048 and 904.
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkFrames, frames - done));
        for (std::size_t i = 0; i < count; ++i)
            frame(done + i, chunk[2 * i], chunk[2 * i + 1]);
        // Only count*2 floats are written, so leftover values from a previous, longer chunk never
        // reach the file.
        if (auto written = writer->write({chunk.data(), count * 2}); !written)
            return tl::unexpected(written.error());
        done += count;
    }
    // finish consumes the writer, which is why it is called on an rvalue.
    auto file = std::move(*writer).finish();
    if (!file)
        return tl::unexpected(file.error());
    // The asset takes the name, rate and frame count passed in here, not values read back from the
    // file.
    return core::Asset::from_stereo_temp_file(std::move(name), std::nullopt, rate, frames,
                                              std::move(*file));
}

}  // namespace

// 0.5 s at 44100 Hz gives 22050 frames. A zero, negative or NaN duration gives 1 frame, because
// the negated comparison is also true for NaN.
std::uint64_t generated_frames(float duration_secs, std::uint32_t rate) {
    // The product in single precision, rounded half away from zero.
    const float product = duration_secs * static_cast<float>(rate);
    const float rounded = std::round(product);
    if (!(rounded >= 1.0f))
        return 1;
    return static_cast<std::uint64_t>(rounded);
}

core::CoreResult<core::AssetRef> generate_tone(std::string name, std::uint32_t rate,
                                               ToneShape shape, float frequency_hz, float amplitude,
                                               float duration_secs) {
    // The amplitude is clamped to [0, 1], so a negative value produces silence.
    const float a = std::clamp(amplitude, 0.0f, 1.0f);
    const double f = frequency_hz;
    // A zero rate is treated as 1 in the divisor to avoid dividing by zero; the asset still
    // records the rate as given.
    const double r = std::max<std::uint32_t>(rate, 1);
    return write_generated(std::move(name), rate, generated_frames(duration_secs, rate),
                           [&](std::uint64_t n, float& left, float& right) {
                               // Phase is computed from the frame index each time instead of being
                               // accumulated, so errors do not build up. For example, 440 Hz at
                               // 48000 Hz with n = 60 gives x = 0.55, so p = 0.55, a fraction of a
                               // cycle in [0, 1).
                               const double x = f * static_cast<double>(n) / r;
                               const double p = x - std::floor(x);
                               double v = 0.0;
                               switch (shape) {
                                   case ToneShape::Sine:
                                       v = std::sin((2.0 * std::numbers::pi) * p);
                                       break;
                                   case ToneShape::Square:
                                       // The square wave is high for the first half of each cycle.
                                       v = p < 0.5 ? 1.0 : -1.0;
                                       break;
                                   case ToneShape::Saw:
                                       // The saw rises from -1 at the start of each cycle toward
                                       // 1.
                                       v = 2.0 * p - 1.0;
                                       break;
                                   case ToneShape::Triangle:
                                       // The triangle starts at its peak: p = 0 gives 1, p = 0.5
                                       // gives -1, and p near 1 climbs back toward 1.
                                       v = std::fabs(p - 0.5) * 4.0 - 1.0;
                                       break;
                               }
                               // The same mono value goes to both channels.
                               left = right = a * static_cast<float>(v);
                           });
}

core::CoreResult<core::AssetRef> generate_chirp(std::string name, std::uint32_t rate,
                                                float start_hz, float end_hz, float amplitude,
                                                float duration_secs) {
    const float a = std::clamp(amplitude, 0.0f, 1.0f);
    const std::uint64_t frames = generated_frames(duration_secs, rate);
    const double f0 = start_hz;
    const double f1 = end_hz;
    // The rate passes through float before it becomes the divisor, matching the float rounding of
    // generated_frames.
    const double r = static_cast<double>(static_cast<float>(std::max<std::uint32_t>(rate, 1)));
    // phase is captured by reference and carried across calls, so frames must be produced in
    // order, as write_generated does.
    double phase = 0.0;
    return write_generated(
        std::move(name), rate, frames, [&](std::uint64_t n, float& left, float& right) {
            // The instantaneous frequency rises linearly from f0 toward f1 across the clip; 100 to
            // 1100 Hz over 1000 frames is 600 Hz at n = 500. Phase advances before the sine, so
            // the first sample is sin(2π·f0/r), not zero.
            phase += (2.0 * std::numbers::pi) *
                     (f0 + (f1 - f0) * static_cast<double>(n) / static_cast<double>(frames)) / r;
            left = right = a * static_cast<float>(std::sin(phase));
        });
}

core::CoreResult<core::AssetRef> generate_noise(std::string name, std::uint32_t rate,
                                                float amplitude, float duration_secs) {
    const float a = std::clamp(amplitude, 0.0f, 1.0f);
    // A fixed seed means every call with the same length produces the same noise.
    std::uint64_t x = 11400714819323198485ull;
    auto next = [&] {
        // A 64-bit linear congruential step that wraps modulo 2^64 through unsigned arithmetic.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        // The top 31 bits as a fraction in [0, 1).
        const float u = static_cast<float>(x >> 33) * 0x1p-31f;
        // Maps u to the range [-a, a).
        return a * (2.0f * u - 1.0f);
    };
    return write_generated(std::move(name), rate, generated_frames(duration_secs, rate),
                           [&](std::uint64_t, float& left, float& right) {
                               // Left and right take successive values, so the two channels
                               // differ.
                               left = next();
                               right = next();
                           });
}

core::CoreResult<core::AssetRef> generate_silence(std::uint32_t rate) {
    // Two seconds at the given rate.
    return write_generated("Silence", rate, generated_frames(2.0f, rate),
                           [](std::uint64_t, float& left, float& right) { left = right = 0.0f; });
}

void insert_generated_clip(App& app, core::CoreResult<core::AssetRef> generated) {
    // On failure the error is logged and shown in the status line, and the project is left
    // unchanged.
    if (!generated) {
        log_core_error("generating a signal", generated.error());
        set_status_message(app,
                           texts::kGenerateError.format(
                               app.language, core_error_text(app.language, generated.error())),
                           true);
        return;
    }
    const core::AssetRef asset = std::move(*generated);
    const std::uint64_t at = playhead_frame(app);
    // The asset goes on a new track at the playhead, and that track becomes selected.
    const std::uint64_t id = app.project.add_track_with_asset(asset, at);
    app.timeline_view.selected_track = id;
    // Zooms to fit only when the new track is the project's only track.
    if (app.project.tracks.size() == 1)
        zoom_to_fit(app.timeline_view, app.project);
    // The rate is floored to 1 for the seconds shown in the status message.
    const double seconds = static_cast<double>(asset->frames()) /
                           static_cast<double>(std::max<std::uint32_t>(asset->sample_rate(), 1));
    set_status_message(app, texts::kGenerated.format(app.language, asset->name(), seconds), false);
}

}  // namespace quillet::ui
