// Import of one audio file: container and codec through libavformat and
// libavcodec, our own sample conversion, channel reduction and sample-rate
// conversion, written packet by packet into a new sample file, so memory stays
// bounded by one decoded buffer however long the file is.
#include "quillet/core/audio_import.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "import/decoded_sample_conversion.hpp"
#include "import/ffmpeg_log.hpp"
#include "import/import_block_writer.hpp"
#include "import/import_container.hpp"
#include "import/import_file_name.hpp"
#include "quillet/core/audio_limits.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/dsp/resampler.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

namespace quillet::core {

namespace {

constexpr std::uint32_t kMinProjectRate = 8000;
constexpr std::size_t kResamplerChunk = 1024;

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

std::optional<std::pair<DecodedSampleFormat, bool>> decoded_format(int format) {
    switch (format) {
        case AV_SAMPLE_FMT_U8:
            return std::pair{DecodedSampleFormat::U8, false};
        case AV_SAMPLE_FMT_U8P:
            return std::pair{DecodedSampleFormat::U8, true};
        case AV_SAMPLE_FMT_S16:
            return std::pair{DecodedSampleFormat::S16, false};
        case AV_SAMPLE_FMT_S16P:
            return std::pair{DecodedSampleFormat::S16, true};
        case AV_SAMPLE_FMT_S32:
            return std::pair{DecodedSampleFormat::S32, false};
        case AV_SAMPLE_FMT_S32P:
            return std::pair{DecodedSampleFormat::S32, true};
        case AV_SAMPLE_FMT_S64:
            return std::pair{DecodedSampleFormat::S64, false};
        case AV_SAMPLE_FMT_S64P:
            return std::pair{DecodedSampleFormat::S64, true};
        case AV_SAMPLE_FMT_FLT:
            return std::pair{DecodedSampleFormat::F32, false};
        case AV_SAMPLE_FMT_FLTP:
            return std::pair{DecodedSampleFormat::F32, true};
        case AV_SAMPLE_FMT_DBL:
            return std::pair{DecodedSampleFormat::F64, false};
        case AV_SAMPLE_FMT_DBLP:
            return std::pair{DecodedSampleFormat::F64, true};
        default:
            return std::nullopt;
    }
}

CoreError unsupported_rate(std::int64_t rate) {
    return CoreError::decode(fmt::format("unsupported sample rate: {} Hz", rate))
        .with_cause(CoreErrorCause::UnsupportedFormat);
}

// A decoder or reader that gives up inside the stream: the file is damaged.
CoreError damaged_stream(int averror) {
    return CoreError::decode(import_error_text(averror)).with_cause(CoreErrorCause::Damaged);
}

CoreError too_long(double seconds) {
    return CoreError::decode(
        fmt::format("limit reached: the audio lasts {:.1f} hours; at most {} hours can be imported",
                    seconds / 3600.0, kMaxAudioFileSeconds / 3600));
}

// The stream's length in seconds as its container states it, when it does.
std::optional<double> declared_seconds(const AVStream& stream) {
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0 || stream.time_base.num <= 0 ||
        stream.time_base.den <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
}

// Everything decoded buffers go through on their way into the sample file.
class ImportSink {
  public:
    ImportSink(SampleFileWriter file, std::uint32_t target_rate, int stream_rate)
        : file_(std::move(file)), target_rate_(target_rate), stream_rate_(stream_rate) {
        block_.reserve(ImportBlockWriter::kBlockFloats);
    }

    CoreResult<void> take(const AVFrame& frame) {
        const std::size_t channels =
            static_cast<std::size_t>(std::max(frame.ch_layout.nb_channels, 1));
        if (out_channels_ == 0) {
            // The first buffer decides the asset's channels and the conversion;
            // later buffers never revisit either.
            out_channels_ = channels <= 1 ? 1 : 2;
            const int rate = frame.sample_rate > 0 ? frame.sample_rate : stream_rate_;
            if (rate <= 0) {
                return tl::unexpected(
                    CoreError::decode("malformed stream: the audio has no sample rate"));
            }
            if (static_cast<std::uint32_t>(rate) < kMinImportSampleRate)
                return tl::unexpected(unsupported_rate(rate));
            if (static_cast<std::uint32_t>(rate) != target_rate_) {
                // The file's true rate, even below 8000 Hz: raising it would make
                // the audio play too fast.
                resampler_.emplace(dsp::Resampler::with_exact_rates(
                    out_channels_, static_cast<std::uint32_t>(rate), target_rate_, kResamplerChunk,
                    dsp::ResamplerMode::Offline));
            }
        }
        if (frame.nb_samples <= 0)
            return {};
        const auto format = decoded_format(frame.format);
        if (!format) {
            const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame.format));
            return tl::unexpected(
                CoreError::decode(std::string("unsupported feature: sample format ") +
                                  (name != nullptr ? name : "unknown"))
                    .with_cause(CoreErrorCause::UnsupportedFormat));
        }
        if (frame.extended_data == nullptr || frame.extended_data[0] == nullptr)
            return {};
        const std::size_t frames = static_cast<std::size_t>(frame.nb_samples);

        DecodedBuffer buffer;
        buffer.format = format->first;
        buffer.planar = format->second;
        buffer.channels = channels;
        buffer.frames = frames;
        buffer.planes = frame.extended_data;
        if (channels == out_channels_) {
            // Converted straight into the block on its way to the file.
            const std::size_t at = block_.size();
            block_.resize(at + frames * channels);
            convert_to_interleaved(buffer, block_.data() + at);
            return appended();
        }
        if (converted_.size() < frames * channels)
            converted_.resize(frames * channels);
        convert_to_interleaved(buffer, converted_.data());

        std::span<const float> samples(converted_.data(), frames * out_channels_);
        if (channels != out_channels_) {
            if (mapped_.size() < frames * out_channels_)
                mapped_.resize(frames * out_channels_);
            map_channels(converted_.data(), channels, frames, out_channels_, mapped_.data());
            samples = std::span<const float>(mapped_.data(), frames * out_channels_);
        }
        block_.insert(block_.end(), samples.begin(), samples.end());
        return appended();
    }

    // Ends the stream: the last block and the converter's tail, then the
    // finished file and its peaks. No frames at all is CoreError::NoFrames.
    CoreResult<ImportBlockWriter::Finished> finish() {
        if (out_channels_ == 0)
            return tl::unexpected(CoreError::no_frames());
        start_writer();
        auto finished = writer_->finish(block_);
        if (finished && finished->frames == 0)
            return tl::unexpected(CoreError::no_frames());
        return finished;
    }

    std::uint16_t out_channels() const { return static_cast<std::uint16_t>(out_channels_); }

  private:
    // A full block goes to the writer, which converts, writes and summarises it.
    CoreResult<void> appended() {
        if (block_.size() < ImportBlockWriter::kBlockFloats)
            return {};
        start_writer();
        return writer_->hand_over(block_);
    }

    void start_writer() {
        if (writer_)
            return;
        writer_.emplace(std::move(*file_), static_cast<unsigned>(out_channels_),
                        std::move(resampler_), target_rate_, kMaxAudioFileSeconds * target_rate_,
                        &too_long);
        file_.reset();
    }

    // The file until the first full block starts the writer with it.
    std::optional<SampleFileWriter> file_;
    std::optional<ImportBlockWriter> writer_;
    std::vector<float> block_;
    std::uint32_t target_rate_;
    int stream_rate_;
    std::size_t out_channels_ = 0;
    std::optional<dsp::Resampler> resampler_;
    std::vector<float> converted_;
    std::vector<float> mapped_;
};

// Every frame the decoder has ready. Malformed data costs the frames it spoils
// and nothing more; the end of the stream ends the loop.
CoreResult<void> receive_frames(AVCodecContext* decoder, AVFrame* frame, ImportSink& sink,
                                bool& ended) {
    for (;;) {
        const int r = avcodec_receive_frame(decoder, frame);
        if (r == AVERROR(EAGAIN))
            return {};
        if (r == AVERROR_EOF) {
            ended = true;
            return {};
        }
        if (r == AVERROR_INVALIDDATA)
            return {};
        if (r < 0)
            return tl::unexpected(damaged_stream(r));
        auto taken = sink.take(*frame);
        av_frame_unref(frame);
        if (!taken)
            return taken;
    }
}

CoreError unsupported(CoreError e) {
    return std::move(e).with_cause(CoreErrorCause::UnsupportedFormat);
}

}  // namespace

CoreResult<AssetRef> decode_audio_file(const std::filesystem::path& path,
                                       std::uint32_t project_sample_rate,
                                       const std::atomic<bool>* cancel) {
    // Every project runs at 8000 Hz or more, and assets are stored so.
    const std::uint32_t target_rate = std::max(project_sample_rate, kMinProjectRate);
    route_ffmpeg_log();

    auto source = ImportFileSource::open(path);
    if (!source) {
        if (source.error().cause() != CoreErrorCause::Unspecified)
            return tl::unexpected(source.error());
        return tl::unexpected(source.error().with_cause(CoreErrorCause::Unreadable));
    }
    // No reader recognises what is not audio at all.
    auto container = open_import_container(**source, import_probe_hint(path));
    if (!container)
        return tl::unexpected(container.error().with_cause(CoreErrorCause::NotAudio));
    AVFormatContext* fmt = container->get();

    // The first stream that is audio and names a codec; no other is tried.
    int stream_index = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        if (stream_index < 0 && par->codec_type == AVMEDIA_TYPE_AUDIO &&
            par->codec_id != AV_CODEC_ID_NONE) {
            stream_index = static_cast<int>(i);
        } else {
            fmt->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    if (stream_index < 0) {
        return tl::unexpected(CoreError::decode("No supported audio track found")
                                  .with_cause(CoreErrorCause::NotAudio));
    }
    const AVStream* stream = fmt->streams[stream_index];

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return tl::unexpected(
            unsupported(CoreError::decode("unsupported feature: core (codec):unsupported codec")));
    }
    std::unique_ptr<AVCodecContext, CodecContextDeleter> decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return tl::unexpected(CoreError::decode(import_error_text(AVERROR(ENOMEM))));
    if (int r = avcodec_parameters_to_context(decoder.get(), stream->codecpar); r < 0) {
        return tl::unexpected(CoreError::decode(import_error_text(r)));
    }
    decoder->pkt_timebase = stream->time_base;
    // Gapless playback is off: the encoder's priming and padding samples are
    // kept, as a plain decode of the stream gives them.
    decoder->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    decoder->thread_count = 0;
    if (int r = avcodec_open2(decoder.get(), codec, nullptr); r < 0) {
        return tl::unexpected(CoreError::decode(import_error_text(r)));
    }

    // Refused before anything is written: a rate too low to be audio (a few
    // kilobytes would convert into gigabytes), or a stated length past the bound.
    const int stream_rate = stream->codecpar->sample_rate;
    if (stream_rate > 0 && static_cast<std::uint32_t>(stream_rate) < kMinImportSampleRate)
        return tl::unexpected(unsupported_rate(stream_rate));
    if (const auto seconds = declared_seconds(*stream);
        seconds && *seconds > static_cast<double>(kMaxAudioFileSeconds)) {
        return tl::unexpected(too_long(*seconds));
    }

    auto writer = SampleFileWriter::create();
    if (!writer)
        return tl::unexpected(writer.error());
    ImportSink sink(std::move(*writer), target_rate, stream->codecpar->sample_rate);

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame)
        return tl::unexpected(CoreError::decode(import_error_text(AVERROR(ENOMEM))));

    bool ended = false;
    while (!ended) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            return tl::unexpected(CoreError::io_errno(ECANCELED));
        const int r = av_read_frame(fmt, packet.get());
        if (r == AVERROR_EOF)
            break;
        if (r < 0)
            return tl::unexpected(damaged_stream(r));
        if (packet->stream_index != stream_index) {
            av_packet_unref(packet.get());
            continue;
        }
        int sent = avcodec_send_packet(decoder.get(), packet.get());
        // A decoder that is full takes the packet once its frames are out.
        for (int retry = 0; sent == AVERROR(EAGAIN) && !ended && retry < 64; ++retry) {
            if (auto got = receive_frames(decoder.get(), frame.get(), sink, ended); !got) {
                return tl::unexpected(got.error());
            }
            sent = avcodec_send_packet(decoder.get(), packet.get());
        }
        av_packet_unref(packet.get());
        if (sent == AVERROR_EOF)
            break;
        if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
            return tl::unexpected(damaged_stream(sent));
        }
        if (auto got = receive_frames(decoder.get(), frame.get(), sink, ended); !got) {
            return tl::unexpected(got.error());
        }
    }
    // Decoders that work ahead (frame threads, look-ahead codecs) hold the
    // tail of the stream until they are drained.
    if (!ended && avcodec_send_packet(decoder.get(), nullptr) >= 0) {
        // A drain ends with the end-of-stream report; a decoder reporting
        // malformed data instead is asked again, a bounded number of times.
        for (int attempts = 0; !ended && attempts < 64; ++attempts) {
            if (auto got = receive_frames(decoder.get(), frame.get(), sink, ended); !got) {
                return tl::unexpected(got.error());
            }
        }
    }

    auto finished = sink.finish();
    if (!finished)
        return tl::unexpected(finished.error());
    return Asset::from_summarised_temp_file(import_asset_name(path), path, target_rate,
                                            sink.out_channels(), finished->frames,
                                            std::move(finished->file), std::move(finished->peaks));
}

}  // namespace quillet::core
