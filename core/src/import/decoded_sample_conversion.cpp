/*
 * Converts decoded audio samples from any of six formats, planar or interleaved, into interleaved
 * floats, then maps those frames to a mono or stereo layout. `convert_to_interleaved` splits a
 * buffer into one strided run per plane, or a single run for interleaved data. `convert_any` turns
 * the runtime format into a per-format `convert_run` instance, which reads each sample with
 * `to_float`. `map_channels` works on the float output afterwards and needs no knowledge of the
 * source format.
 */
#include "import/decoded_sample_conversion.hpp"

#include <algorithm>
#include <cstring>

namespace quillet::core {

namespace {

// Copying through memcpy reads a sample at any alignment without aliasing another type; the bytes
// are taken in native byte order.
template <class T>
T read_sample(const std::uint8_t* p) noexcept {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Scales integers so that their most negative value maps to exactly -1.0, for example S16 -32768
// gives -1.0 and 16384 gives 0.5. For U8, 0 gives -1.0, 128 gives 0.0 and 255 gives 0.9921875.
float to_float(DecodedSampleFormat f, const std::uint8_t* p) noexcept {
    switch (f) {
        case DecodedSampleFormat::U8:
            return static_cast<float>(*p) / 128.0f - 1.0f;
        case DecodedSampleFormat::S16:
            return static_cast<float>(read_sample<std::int16_t>(p)) / 32768.0f;
        case DecodedSampleFormat::S32:
            // The divide is done in double so that the 32- and 64-bit values are rounded to float
            // only once, at the end.
            return static_cast<float>(static_cast<double>(read_sample<std::int32_t>(p)) /
                                      2147483648.0);
        case DecodedSampleFormat::S64:
            return static_cast<float>(static_cast<double>(read_sample<std::int64_t>(p)) /
                                      9223372036854775808.0);
        case DecodedSampleFormat::F32:
            return read_sample<float>(p);
        case DecodedSampleFormat::F64:
            return static_cast<float>(read_sample<double>(p));
    }
    // Reached only by an enum value outside the listed cases, which then reads as silence.
    return 0.0f;
}

// Width in bytes of one sample. An enum value outside the cases falls back to 4.
std::size_t sample_bytes(DecodedSampleFormat f) noexcept {
    switch (f) {
        case DecodedSampleFormat::U8:
            return 1;
        case DecodedSampleFormat::S16:
            return 2;
        case DecodedSampleFormat::S32:
        case DecodedSampleFormat::F32:
            return 4;
        case DecodedSampleFormat::S64:
        case DecodedSampleFormat::F64:
            return 8;
    }
    return 4;
}

// One plane of `count` samples, read every `in_step` samples and written every
// `out_step` floats. Kept per format so each loop is a plain, vectorisable one.
template <DecodedSampleFormat F>
void convert_run(const std::uint8_t* in, std::size_t in_step, float* out, std::size_t out_step,
                 std::size_t count) noexcept {
    // `in_step` counts samples, so the byte offset of sample i is i × in_step × bytes.
    const std::size_t bytes = sample_bytes(F);
    for (std::size_t i = 0; i < count; ++i) {
        out[i * out_step] = to_float(F, in + i * in_step * bytes);
    }
}

void convert_any(DecodedSampleFormat f, const std::uint8_t* in, std::size_t in_step, float* out,
                 std::size_t out_step, std::size_t count) noexcept {
    switch (f) {
        case DecodedSampleFormat::U8:
            return convert_run<DecodedSampleFormat::U8>(in, in_step, out, out_step, count);
        case DecodedSampleFormat::S16:
            return convert_run<DecodedSampleFormat::S16>(in, in_step, out, out_step, count);
        case DecodedSampleFormat::S32:
            return convert_run<DecodedSampleFormat::S32>(in, in_step, out, out_step, count);
        case DecodedSampleFormat::S64:
            return convert_run<DecodedSampleFormat::S64>(in, in_step, out, out_step, count);
        case DecodedSampleFormat::F32:
            // Contiguous F32 in and out is already the target layout, so a straight byte copy
            // replaces the loop.
            if (in_step == 1 && out_step == 1) {
                std::memcpy(out, in, count * sizeof(float));
                return;
            }
            return convert_run<DecodedSampleFormat::F32>(in, in_step, out, out_step, count);
        case DecodedSampleFormat::F64:
            return convert_run<DecodedSampleFormat::F64>(in, in_step, out, out_step, count);
    }
}

}  // namespace

void convert_to_interleaved(const DecodedBuffer& in, float* out) noexcept {
    // A channel count of 0 is treated as 1, so the sample count and output stride are never zero.
    const std::size_t ch = std::max<std::size_t>(in.channels, 1);
    if (!in.planar || ch == 1) {
        // Interleaved data already lies in output order, so one contiguous run of frames ×
        // channels samples covers everything.
        convert_any(in.format, in.planes[0], 1, out, 1, in.frames * ch);
        return;
    }
    for (std::size_t c = 0; c < ch; ++c) {
        // Each plane is written into every ch-th float, starting at its own channel slot. For
        // stereo with 3 frames, plane 1 fills out[1], out[3] and out[5].
        convert_any(in.format, in.planes[c], 1, out + c, ch, in.frames);
    }
}

void map_channels(const float* in, std::size_t in_channels, std::size_t frames,
                  std::size_t out_channels, float* out) noexcept {
    in_channels = std::max<std::size_t>(in_channels, 1);
    if (in_channels == out_channels) {
        // With equal counts only a copy is needed, and it is skipped when the call converts in
        // place.
        if (in != out)
            std::memcpy(out, in, frames * in_channels * sizeof(float));
        return;
    }
    if (out_channels == 1) {
        // Mono is the plain average. A stereo frame of 0.5 and -0.25 gives 0.125.
        const float n = static_cast<float>(in_channels);
        for (std::size_t i = 0; i < frames; ++i) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < in_channels; ++c)
                sum += in[i * in_channels + c];
            out[i] = sum / n;
        }
    } else if (in_channels == 1) {
        // A single input channel is duplicated into both sides, so `out` must hold two floats per
        // frame.
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = in[i];
            out[2 * i + 1] = in[i];
        }
    } else {
        // With more than two inputs the first two channels are kept and the rest are dropped. A
        // 6-channel frame yields its samples 0 and 1.
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = in[i * in_channels];
            out[2 * i + 1] = in[i * in_channels + 1];
        }
    }
}

}  // namespace quillet::core
