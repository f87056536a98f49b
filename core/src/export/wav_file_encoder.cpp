// Our WAV writer: RIFF/WAVE with a PCM fmt chunk for 16- and 24-bit integers, an
// IEEE-float fmt chunk plus fact chunk for 32-bit float. All sizes are known up
// front, and a file whose sizes would not fit RIFF's 32-bit fields is refused
// before anything is written, instead of wrapping them.
#include "export/wav_file_encoder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <array>
#include <cerrno>
#include <cstring>

#include "quillet/base/numeric.hpp"

namespace quillet::core {
namespace {

// Frames converted per write to the writer; stage_ holds one such block at up to 8 bytes a frame.
constexpr std::size_t kBlockFrames = 4096;

// Builds a header in a fixed buffer (at most 94 bytes).
struct HeaderBytes {
    // 96 bytes fit the largest header, the RF64 float layout at 94 bytes (12 RIFF, 36 ds64, 26
    // fmt, 12 fact, 8 data); the append helpers do no bounds checks.
    std::array<std::uint8_t, 96> bytes{};
    // Write position, and at the end the header length; moving it back lets a later call patch an
    // earlier field.
    std::size_t size = 0;
    // Each append writes low byte first, the little-endian order RIFF fields use.
    void u16(std::uint16_t v) {
        bytes[size++] = static_cast<std::uint8_t>(v & 0xff);
        bytes[size++] = static_cast<std::uint8_t>(v >> 8);
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[size++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            bytes[size++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // Copies exactly four characters, so t must hold at least four.
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i)
            bytes[size++] = static_cast<std::uint8_t>(t[i]);
    }
};

}  // namespace

// Any wav_format other than kWav16 and kWavFloat gets 24 bits. Sizes are 32-bit and unchecked
// here, so callers refuse oversize files first. Example: 24-bit, 1000 frames gives block_align 6,
// data_bytes 6000, a 44-byte header and a RIFF size of 36 + 6000 = 6036.
std::vector<std::uint8_t> wav_header(std::uint8_t wav_format, std::uint32_t sample_rate,
                                     std::uint32_t frames) {
    const bool is_float = wav_format == ExportFormat::kWavFloat;
    const std::uint16_t bits = wav_format == ExportFormat::kWav16 ? 16 : (is_float ? 32 : 24);
    // Bytes per stereo frame: 4, 6 or 8.
    const std::uint16_t block_align = 2 * bits / 8;
    const std::uint32_t data_bytes = frames * block_align;
    HeaderBytes h;
    h.tag("RIFF");
    h.u32(0);  // patched below
    h.tag("WAVE");
    h.tag("fmt ");
    // The float fmt chunk is 18 bytes, the extra two holding the extension size written below.
    h.u32(is_float ? 18 : 16);
    h.u16(is_float ? 3 : 1);  // IEEE float or integer PCM
    h.u16(2);
    h.u32(sample_rate);
    // Byte rate, e.g. 48000 × 6 = 288000 for 24-bit stereo.
    h.u32(sample_rate * block_align);
    h.u16(block_align);
    h.u16(bits);
    if (is_float) {
        h.u16(0);  // no extension
        h.tag("fact");
        h.u32(4);
        h.u32(frames);
    }
    h.tag("data");
    h.u32(data_bytes);
    // The RIFF size counts everything after its own eight bytes, the header minus 8 plus the data,
    // so it is patched once the header length is known.
    const std::size_t size = h.size;
    h.size = 4;
    h.u32(static_cast<std::uint32_t>(size - 8) + data_bytes);
    return std::vector<std::uint8_t>(h.bytes.begin(),
                                     h.bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// Unlike wav_header it takes any channel count and 64-bit frames, and writes RF64 once the RIFF
// size would overflow 32 bits.
std::vector<std::uint8_t> float_wav_header(std::uint32_t sample_rate, std::uint16_t channels,
                                           std::uint64_t frames) {
    constexpr std::uint32_t kUnknown32 = 0xFFFFFFFFu;
    const std::uint16_t block_align = static_cast<std::uint16_t>(channels * 4);
    const std::uint64_t data_bytes = frames * block_align;
    // RIFF counts in 32 bits; past that the same layout goes into RF64, whose
    // "ds64" chunk holds the 64-bit sizes.
    constexpr std::uint64_t kPlainHeader = 58;
    // 58 is the plain float header length, so RF64 starts once data_bytes + 50 exceeds 0xFFFFFFFF.
    const bool rf64 = data_bytes > 0xFFFFFFFFull - (kPlainHeader - 8);
    HeaderBytes h;
    h.tag(rf64 ? "RF64" : "RIFF");
    h.u32(0);  // patched below
    h.tag("WAVE");
    if (rf64) {
        h.tag("ds64");
        h.u32(28);
        h.u64(0);  // patched below
        h.u64(data_bytes);
        h.u64(frames);
        h.u32(0);  // no table
    }
    h.tag("fmt ");
    h.u32(18);
    h.u16(3);  // IEEE float
    h.u16(channels);
    h.u32(sample_rate);
    h.u32(sample_rate * block_align);
    h.u16(block_align);
    h.u16(32);
    h.u16(0);  // no extension
    h.tag("fact");
    h.u32(4);
    // In RF64 the 32-bit fact and data fields hold 0xFFFFFFFF and the real counts live in ds64.
    h.u32(rf64 ? kUnknown32 : static_cast<std::uint32_t>(frames));
    h.tag("data");
    h.u32(rf64 ? kUnknown32 : static_cast<std::uint32_t>(data_bytes));
    const std::size_t size = h.size;
    h.size = 4;
    // RF64 marks the RIFF field as unknown and puts the 64-bit total in ds64's first field, at
    // offset 20: 12 header bytes plus the ds64 tag and size.
    if (rf64) {
        h.u32(kUnknown32);
        h.size = 20;
        h.u64(size - 8 + data_bytes);
    } else {
        h.u32(static_cast<std::uint32_t>(size - 8 + data_bytes));
    }
    return std::vector<std::uint8_t>(h.bytes.begin(),
                                     h.bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// The header length depends on neither the rate nor the frame count, so 48000 and 0 serve: 44
// bytes for integers, 58 for float. The saturating sum keeps huge frame counts from wrapping, so
// the size check sees them as too large.
std::uint64_t wav_file_bytes(std::uint8_t wav_format, std::uint64_t frames) {
    const std::uint64_t header = wav_header(wav_format, 48000, 0).size();
    const std::uint64_t bytes_per_frame =
        wav_format == ExportFormat::kWav16 ? 4 : (wav_format == ExportFormat::kWavFloat ? 8 : 6);
    return base::sat_add(header, base::sat_mul(frames, bytes_per_frame));
}

// Announces the total frame count in a header at start, streams converted samples through a
// buffered writer, and at finish rewrites the header if fewer frames arrived.
class WavFileEncoder final : public StereoFileEncoder {
  public:
    WavFileEncoder(int fd, std::uint8_t wav_format, std::uint32_t rate, std::uint64_t total)
        : writer_(fd), wav_format_(wav_format), rate_(rate), total_(total) {}

    // The cast is exact when reached through open_wav_encoder, which has already refused totals
    // too large for 32-bit fields.
    CoreResult<void> start() {
        const auto header = wav_header(wav_format_, rate_, static_cast<std::uint32_t>(total_));
        return check(writer_.write(header.data(), header.size()));
    }

    CoreResult<void> write(std::span<const float> left, std::span<const float> right) override {
        // Uneven spans are cut to the shorter one; a call that would pass the announced total is
        // refused whole, before any of its samples are written.
        const std::size_t frames = std::min(left.size(), right.size());
        if (written_ + frames > total_) {
            return tl::unexpected(CoreError::encode("more frames than the WAV header announces"));
        }
        // At most kBlockFrames frames at a time go into stage_, interleaved left then right, so a
        // call of any length needs no allocation.
        for (std::size_t first = 0; first < frames; first += kBlockFrames) {
            const std::size_t n = std::min(kBlockFrames, frames - first);
            std::size_t bytes = 0;
            std::uint8_t* out = stage_.data();
            for (std::size_t i = first; i < first + n; ++i) {
                for (const float sample : {left[i], right[i]}) {
                    switch (wav_format_) {
                        case ExportFormat::kWav16: {
                            // dither_ carries its state from call to call, so consecutive blocks
                            // continue one dither sequence.
                            const std::int16_t s = to_int16_dithered(sample, dither_);
                            std::memcpy(out + bytes, &s, 2);
                            bytes += 2;
                            break;
                        }
                        case ExportFormat::kWavFloat:
                            std::memcpy(out + bytes, &sample, 4);
                            bytes += 4;
                            break;
                        default: {
                            // The low three bytes of the 24-bit value, stored by hand since no
                            // 3-byte type exists.
                            const std::int32_t s = to_int24(sample);
                            out[bytes] = static_cast<std::uint8_t>(s & 0xff);
                            out[bytes + 1] = static_cast<std::uint8_t>((s >> 8) & 0xff);
                            out[bytes + 2] = static_cast<std::uint8_t>((s >> 16) & 0xff);
                            bytes += 3;
                            break;
                        }
                    }
                }
            }
            if (auto r = check(writer_.write(stage_.data(), bytes)); !r)
                return r;
        }
        // Counted only after every block is written, so a failed call leaves written_ unchanged.
        written_ += frames;
        return {};
    }

    // The flush comes first so buffered samples are out before the header is rewritten. A short
    // export, e.g. 500 of 1000 frames, ends with a header stating 500.
    CoreResult<void> finish() override {
        if (auto r = check(writer_.flush()); !r)
            return r;
        if (written_ != total_) {
            // Fewer frames than announced: make the header tell the truth.
            const auto header =
                wav_header(wav_format_, rate_, static_cast<std::uint32_t>(written_));
            // pwrite writes at offset 0 without moving the file offset; a failure becomes an
            // encoding error, with cause Unwritable unless errno gave one.
            if (::pwrite(writer_.fd(), header.data(), header.size(), 0) !=
                static_cast<ssize_t>(header.size())) {
                const CoreError io = CoreError::io_errno(errno).with_cause_if_unspecified(
                    CoreErrorCause::Unwritable);
                return tl::unexpected(CoreError::encode(io.payload()).with_cause(io.cause()));
            }
        }
        return {};
    }

  private:
    // Turns any writer failure into an encoding error with the same text, an unspecified cause
    // becoming Unwritable.
    static CoreResult<void> check(CoreResult<void> r) {
        if (!r)
            return tl::unexpected(CoreError::encode(r.error().payload())
                                      .with_cause(r.error().cause() == CoreErrorCause::Unspecified
                                                      ? CoreErrorCause::Unwritable
                                                      : r.error().cause()));
        return {};
    }

    BufferedWriter writer_;
    std::uint8_t wav_format_;
    std::uint32_t rate_;
    std::uint64_t total_;
    std::uint64_t written_ = 0;
    DitherGenerator dither_;
    // Sized for kBlockFrames float frames, the widest format.
    std::array<std::uint8_t, kBlockFrames * 8> stage_{};
};

// Formats above kWavFloat are judged as 24-bit, as the encoder would write them. The limit is on
// the RIFF size field, file size minus 8; a saturated byte count fails it too.
std::optional<CoreError> wav_size_refusal(std::uint8_t wav_format, std::uint64_t total_frames) {
    if (wav_format > ExportFormat::kWavFloat)
        wav_format = ExportFormat::kWav24;
    if (wav_file_bytes(wav_format, total_frames) - 8 <= 0xFFFFFFFFull)
        return std::nullopt;
    return CoreError::encode(
               fmt::format(
                   "WAV file would exceed 4 GiB ({} frames); export a shorter range or use FLAC",
                   total_frames))
        .with_cause(CoreErrorCause::WavTooLarge);
}

CoreResult<std::unique_ptr<StereoFileEncoder>> open_wav_encoder(int fd, std::uint8_t wav_format,
                                                                std::uint32_t sample_rate,
                                                                std::uint64_t total_frames) {
    if (wav_format > ExportFormat::kWavFloat)
        wav_format = ExportFormat::kWav24;
    // On refusal the descriptor is closed here, since no encoder exists yet to own it.
    if (auto refusal = wav_size_refusal(wav_format, total_frames)) {
        ::close(fd);
        return tl::unexpected(std::move(*refusal));
    }
    auto encoder = std::make_unique<WavFileEncoder>(fd, wav_format, sample_rate, total_frames);
    // The header goes out before the encoder is returned, so the first write follows it directly.
    if (auto r = encoder->start(); !r)
        return tl::unexpected(r.error());
    return encoder;
}

}  // namespace quillet::core
