// FLAC 24-bit stereo through libFLAC, fed block by block so that memory stays
// bounded however long the export is. Encoder settings: every subframe type,
// exhaustive stereo decorrelation (left-side, right-side, mid-side), fixed
// predictors up to order 4 chosen by libFLAC's residual estimate, LPC of order
// 10 with 15-bit coefficients and a Tukey(0.4) window, no coefficient-precision
// or exhaustive model search, residual partitions up to order 4 (16 partitions).
#include "export/flac_file_encoder.hpp"

#include <FLAC/stream_encoder.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace quillet::core {
namespace {

constexpr std::size_t kBlockFrames = 4096;

class FlacFileEncoder final : public StereoFileEncoder {
  public:
    explicit FlacFileEncoder(FLAC__StreamEncoder* encoder) : encoder_(encoder) {}
    ~FlacFileEncoder() override {
        if (encoder_ != nullptr) {
            if (!finished_)
                FLAC__stream_encoder_finish(encoder_);
            FLAC__stream_encoder_delete(encoder_);
        }
    }

    CoreResult<void> write(std::span<const float> left, std::span<const float> right) override {
        const std::size_t frames = std::min(left.size(), right.size());
        for (std::size_t first = 0; first < frames; first += kBlockFrames) {
            const std::size_t n = std::min(kBlockFrames, frames - first);
            for (std::size_t i = 0; i < n; ++i) {
                stage_[2 * i] = to_int24(left[first + i]);
                stage_[2 * i + 1] = to_int24(right[first + i]);
            }
            if (!FLAC__stream_encoder_process_interleaved(encoder_, stage_.data(),
                                                          static_cast<unsigned>(n))) {
                return tl::unexpected(error());
            }
        }
        return {};
    }

    CoreResult<void> finish() override {
        finished_ = true;
        if (!FLAC__stream_encoder_finish(encoder_))
            return tl::unexpected(error());
        return {};
    }

  private:
    CoreError error() const {
        const auto state = FLAC__stream_encoder_get_state(encoder_);
        if (state == FLAC__STREAM_ENCODER_IO_ERROR)
            return CoreError::io_text(std::strerror(EIO));
        return CoreError::encode(FLAC__stream_encoder_get_resolved_state_string(encoder_));
    }

    FLAC__StreamEncoder* encoder_;
    bool finished_ = false;
    std::array<FLAC__int32, kBlockFrames * 2> stage_{};
};

}  // namespace

CoreResult<std::unique_ptr<StereoFileEncoder>> open_flac_encoder(int fd, std::uint32_t sample_rate,
                                                                 std::uint64_t total_frames) {
    // libFLAC writes through stdio; the stream owns the handle from here on.
    FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        const int err = errno;
        ::close(fd);
        return tl::unexpected(CoreError::io_errno(err));
    }
    FLAC__StreamEncoder* enc = FLAC__stream_encoder_new();
    if (enc == nullptr) {
        std::fclose(file);
        return tl::unexpected(CoreError::encode("FLAC encoder allocation failed"));
    }
    auto encoder = std::make_unique<FlacFileEncoder>(enc);
    bool ok = FLAC__stream_encoder_set_channels(enc, 2) &&
              FLAC__stream_encoder_set_bits_per_sample(enc, 24) &&
              FLAC__stream_encoder_set_sample_rate(enc, sample_rate) &&
              FLAC__stream_encoder_set_blocksize(enc, static_cast<unsigned>(kBlockFrames)) &&
              FLAC__stream_encoder_set_do_mid_side_stereo(enc, true) &&
              FLAC__stream_encoder_set_loose_mid_side_stereo(enc, false) &&
              FLAC__stream_encoder_set_apodization(enc, "tukey(0.4)") &&
              FLAC__stream_encoder_set_max_lpc_order(enc, 10) &&
              FLAC__stream_encoder_set_qlp_coeff_precision(enc, 15) &&
              FLAC__stream_encoder_set_do_qlp_coeff_prec_search(enc, false) &&
              FLAC__stream_encoder_set_do_exhaustive_model_search(enc, false) &&
              FLAC__stream_encoder_set_min_residual_partition_order(enc, 0) &&
              FLAC__stream_encoder_set_max_residual_partition_order(enc, 4) &&
              FLAC__stream_encoder_set_total_samples_estimate(enc, total_frames);
    if (!ok) {
        std::fclose(file);
        return tl::unexpected(
            CoreError::encode(FLAC__stream_encoder_get_resolved_state_string(enc)));
    }
    const auto status = FLAC__stream_encoder_init_FILE(enc, file, nullptr, nullptr);
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        // libFLAC owns the FILE once init was called, and closes it when finishing.
        return tl::unexpected(
            CoreError::encode(status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR
                                  ? FLAC__stream_encoder_get_resolved_state_string(enc)
                                  : FLAC__StreamEncoderInitStatusString[status]));
    }
    return encoder;
}

}  // namespace quillet::core
