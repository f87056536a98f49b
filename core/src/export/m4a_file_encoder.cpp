// AAC in M4A, in process: rendered samples go straight into libavcodec's AAC
// encoder and libavformat's MP4 muxer, with no child process, no shell and no
// temporary WAV (so no 4 GiB limit). The muxer writes through an I/O context of
// our own over a file we opened, so the output path is never parsed as a URL.
#include "export/m4a_file_encoder.hpp"

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <string>

namespace quillet::core {
namespace {

// Turns a negative FFmpeg error code into its text through a fixed-size buffer.
std::string av_error_text(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// Errors while setting the encoder up carry the EncoderMissing cause, with the encoder's name as
// detail, so callers can tell setup failures from encoding failures.
CoreError cannot_start(const std::string& why) {
    return CoreError::encode(fmt::format("Không thể gọi {}: {}", kAacEncoderName, why))
        .with_cause(CoreErrorCause::EncoderMissing, std::string(kAacEncoderName));
}

// Errors while encoding or muxing carry EncoderFailed, with the encoder's name as detail.
CoreError encode_failed(const std::string& why) {
    return CoreError::encode(fmt::format("{} encode thất bại: {}", kAacEncoderName, why))
        .with_cause(CoreErrorCause::EncoderFailed, std::string(kAacEncoderName));
}

// Holds the descriptor that reaches the I/O callbacks through the context's opaque pointer.
struct FileSink {
    int fd = -1;
};

int write_packet(void* opaque, std::uint8_t* buf, int size) {
    auto* sink = static_cast<FileSink*>(opaque);
    int done = 0;
    // write may take fewer bytes than asked or be interrupted, so it loops until every byte is
    // out; a real error becomes a negative AVERROR code.
    while (done < size) {
        const ssize_t n = ::write(sink->fd, buf + done, static_cast<std::size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return size;
}

std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* sink = static_cast<FileSink*>(opaque);
    // AVSEEK_SIZE asks for the file size: it seeks to the end to read it, then goes back to where
    // the muxer was.
    if (whence == AVSEEK_SIZE) {
        const off_t here = ::lseek(sink->fd, 0, SEEK_CUR);
        const off_t end = ::lseek(sink->fd, 0, SEEK_END);
        ::lseek(sink->fd, here, SEEK_SET);
        return end;
    }
    // AVSEEK_FORCE is a hint flag that lseek does not understand, so it is masked off before the
    // call.
    const off_t r = ::lseek(sink->fd, offset, whence & ~AVSEEK_FORCE);
    return r < 0 ? AVERROR(errno) : r;
}

class M4aFileEncoder final : public StereoFileEncoder {
  public:
    explicit M4aFileEncoder(int fd) { sink_.fd = fd; }
    // Frees whatever open got to, so a half-finished open is cleaned up here. The free calls take
    // pointers to pointers and accept null. The encoder owns the descriptor and closes it last.
    ~M4aFileEncoder() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        if (format_ != nullptr)
            avformat_free_context(format_);
        if (io_ != nullptr) {
            // The I/O buffer is not freed with the context, so it is freed through the context's
            // current pointer before the context itself.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        if (sink_.fd >= 0)
            ::close(sink_.fd);
    }

    CoreResult<void> open(std::uint32_t rate, std::uint32_t kbps) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr)
            return tl::unexpected(cannot_start("no AAC encoder in libavcodec"));
        // Rates above 96000 Hz are refused before any allocation, with the rate as detail.
        if (rate > 96000) {
            return tl::unexpected(
                encode_failed(
                    fmt::format("AAC chỉ hỗ trợ tần số lấy mẫu tới 96000 Hz, dự án đang ở {} Hz",
                                rate))
                    .with_cause(CoreErrorCause::AacRateTooHigh, std::to_string(rate)));
        }
        codec_ = avcodec_alloc_context3(codec);
        if (codec_ == nullptr)
            return tl::unexpected(cannot_start("out of memory"));
        codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec_->sample_rate = static_cast<int>(rate);
        // The clamped kbps times 1000, in bits per second.
        codec_->bit_rate = static_cast<std::int64_t>(clamped_aac_kbps(kbps)) * 1000;
        av_channel_layout_default(&codec_->ch_layout, 2);
        // One tick per sample, so the frame timestamps below count sample frames.
        codec_->time_base = AVRational{1, static_cast<int>(rate)};

        // The ipod muxer writes M4A-style MP4; the generic mp4 muxer is the fallback when it is
        // not built in.
        const AVOutputFormat* container = av_guess_format("ipod", nullptr, nullptr);
        if (container == nullptr)
            container = av_guess_format("mp4", nullptr, nullptr);
        if (container == nullptr)
            return tl::unexpected(cannot_start("no MP4 muxer in libavformat"));
        if (avformat_alloc_output_context2(&format_, container, nullptr, nullptr) < 0) {
            return tl::unexpected(cannot_start("out of memory"));
        }
        // Must be set before avcodec_open2, so the codec puts its setup data in extradata, which
        // the MP4 header needs.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if (int err = avcodec_open2(codec_, codec, nullptr); err < 0) {
            return tl::unexpected(encode_failed(av_error_text(err)));
        }

        constexpr int kIoBuffer = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
        io_ = avio_alloc_context(buffer, kIoBuffer, 1, &sink_, nullptr, write_packet, seek);
        if (io_ == nullptr) {
            av_free(buffer);
            return tl::unexpected(cannot_start("out of memory"));
        }
        format_->pb = io_;
        // Tells libavformat that pb is ours, so freeing the format context leaves it alone.
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;

        stream_ = avformat_new_stream(format_, nullptr);
        if (stream_ == nullptr)
            return tl::unexpected(cannot_start("out of memory"));
        stream_->time_base = codec_->time_base;
        // Copied after the codec is open, so extradata and the frame size are filled in.
        avcodec_parameters_from_context(stream_->codecpar, codec_);
        if (int err = avformat_write_header(format_, nullptr); err < 0) {
            return tl::unexpected(encode_failed(av_error_text(err)));
        }

        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (frame_ == nullptr || packet_ == nullptr)
            return tl::unexpected(cannot_start("out of memory"));
        frame_->format = codec_->sample_fmt;
        // The frame holds exactly one codec frame; write fills it and sends it only when it is
        // full.
        frame_->nb_samples = codec_->frame_size;
        frame_->sample_rate = codec_->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
        if (int err = av_frame_get_buffer(frame_, 0); err < 0) {
            return tl::unexpected(encode_failed(av_error_text(err)));
        }
        return {};
    }

    CoreResult<void> write(std::span<const float> left, std::span<const float> right) override {
        const std::size_t frames = std::min(left.size(), right.size());
        const auto frame_size = static_cast<std::size_t>(codec_->frame_size);
        for (std::size_t i = 0; i < frames;) {
            // At the start of each frame: the encoder may still reference the last frame's buffer,
            // so a fresh one is made if needed.
            if (fill_ == 0) {
                if (int err = av_frame_make_writable(frame_); err < 0) {
                    return tl::unexpected(encode_failed(av_error_text(err)));
                }
            }
            auto* l = reinterpret_cast<float*>(frame_->data[0]);
            auto* r = reinterpret_cast<float*>(frame_->data[1]);
            // Example: with a 1024-frame codec frame and 1500 frames given, 1024 are sent and 476
            // wait in fill_ for the next write.
            const std::size_t n = std::min(frame_size - fill_, frames - i);
            // The encoder refuses non-finite input; clamp as the integer formats do.
            for (std::size_t k = 0; k < n; ++k) {
                l[fill_ + k] = sanitize_sample(left[i + k]);
                r[fill_ + k] = sanitize_sample(right[i + k]);
            }
            fill_ += n;
            i += n;
            if (fill_ == frame_size) {
                if (auto res = send(frame_); !res)
                    return res;
                fill_ = 0;
            }
        }
        return {};
    }

    CoreResult<void> finish() override {
        if (fill_ > 0) {
            // A partial last frame is sent with its true length rather than padded.
            frame_->nb_samples = static_cast<int>(fill_);
            if (auto res = send(frame_); !res)
                return res;
            fill_ = 0;
        }
        // A null frame tells the encoder to flush the packets it still holds.
        if (auto res = send(nullptr); !res)
            return res;
        if (int err = av_write_trailer(format_); err < 0) {
            return tl::unexpected(encode_failed(av_error_text(err)));
        }
        // Errors from write_packet show up in io_->error only after the buffer is flushed.
        avio_flush(io_);
        if (io_->error < 0)
            return tl::unexpected(encode_failed(av_error_text(io_->error)));
        return {};
    }

  private:
    CoreResult<void> send(AVFrame* frame) {
        if (frame != nullptr) {
            frame->pts = pts_;
            // pts counts sample frames from zero, matching the one-tick-per-sample time base.
            pts_ += frame->nb_samples;
        }
        if (int err = avcodec_send_frame(codec_, frame); err < 0) {
            return tl::unexpected(encode_failed(av_error_text(err)));
        }
        for (;;) {
            const int err = avcodec_receive_packet(codec_, packet_);
            // EAGAIN means the encoder needs more input and EOF means the flush is done; both end
            // the drain without error.
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return {};
            if (err < 0)
                return tl::unexpected(encode_failed(av_error_text(err)));
            // The muxer may change the stream's time base when it writes the header, so packet
            // times are converted to it.
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (int werr = av_interleaved_write_frame(format_, packet_); werr < 0) {
                return tl::unexpected(encode_failed(av_error_text(werr)));
            }
        }
    }

    FileSink sink_;
    AVCodecContext* codec_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    // Frames already in frame_, waiting for more input.
    std::size_t fill_ = 0;
    // Timestamp, in samples, of the next frame sent.
    std::int64_t pts_ = 0;
};

}  // namespace

CoreResult<std::unique_ptr<StereoFileEncoder>> open_m4a_encoder(int fd, std::uint32_t sample_rate,
                                                                std::uint32_t aac_kbps) {
    // The encoder takes the descriptor at once, so the destructor closes it even when open fails.
    auto encoder = std::make_unique<M4aFileEncoder>(fd);
    if (auto r = encoder->open(sample_rate, aac_kbps); !r)
        return tl::unexpected(r.error());
    return encoder;
}

}  // namespace quillet::core
