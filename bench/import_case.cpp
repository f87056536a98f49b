// quillet-bench import FILE [RATE]: imports FILE into a project of RATE Hz
// (default: the file's own rate) and compares with decoding the same file to
// raw floats with libavcodec alone (same decoder settings, samples kept in
// memory). At the file's rate the result is import time / decode time; at
// another rate it is import time / (decode time + our Resampler alone on the
// decoded samples). A second baseline is writing the asset's float bytes to a
// new sample file through the same buffered writer.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench_case.hpp"
#include "quillet/core/audio_import.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/dsp/resampler.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using quillet::bench::print_figure;
using quillet::bench::print_result;

struct Decoded {
    std::vector<float> samples;  // interleaved, first two channels at most
    unsigned channels = 0;
    int rate = 0;
    std::vector<std::size_t> packet_frames;  // frames per decoded buffer
};

float sample_at(const AVFrame& f, int ch, int i) {
    const int n = f.ch_layout.nb_channels;
    switch (f.format) {
        case AV_SAMPLE_FMT_S16:
            return reinterpret_cast<const int16_t*>(f.data[0])[i * n + ch] / 32768.0f;
        case AV_SAMPLE_FMT_S16P:
            return reinterpret_cast<const int16_t*>(f.extended_data[ch])[i] / 32768.0f;
        case AV_SAMPLE_FMT_S32:
            return static_cast<float>(reinterpret_cast<const int32_t*>(f.data[0])[i * n + ch] /
                                      2147483648.0);
        case AV_SAMPLE_FMT_S32P:
            return static_cast<float>(reinterpret_cast<const int32_t*>(f.extended_data[ch])[i] /
                                      2147483648.0);
        case AV_SAMPLE_FMT_FLT:
            return reinterpret_cast<const float*>(f.data[0])[i * n + ch];
        case AV_SAMPLE_FMT_FLTP:
            return reinterpret_cast<const float*>(f.extended_data[ch])[i];
        default:
            return 0.0f;
    }
}

// A plain decode: open (by path, libavformat's own I/O), first audio stream,
// every packet, drain, convert each buffer to interleaved floats (mono or the
// first two channels).
bool plain_decode(const std::string& path, Decoded& out, bool keep) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return false;
    // The first audio stream, as the import takes it (the container's header
    // alone does not always give what av_find_best_stream asks for).
    int index = -1;
    for (unsigned i = 0; i < fmt->nb_streams && index < 0; ++i) {
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            index = static_cast<int>(i);
    }
    if (index < 0)
        return false;
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, fmt->streams[index]->codecpar);
    dec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    dec->thread_count = 0;
    if (avcodec_open2(dec, codec, nullptr) < 0)
        return false;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<float> buffer;
    auto take = [&] {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            const unsigned ch = frame->ch_layout.nb_channels <= 1 ? 1 : 2;
            out.channels = ch;
            out.rate = frame->sample_rate;
            buffer.resize(static_cast<std::size_t>(frame->nb_samples) * ch);
            for (int i = 0; i < frame->nb_samples; ++i) {
                for (unsigned c = 0; c < ch; ++c)
                    buffer[i * ch + c] = sample_at(*frame, c, i);
            }
            if (keep) {
                out.samples.insert(out.samples.end(), buffer.begin(), buffer.end());
                out.packet_frames.push_back(frame->nb_samples);
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == index) {
            avcodec_send_packet(dec, pkt);
            take();
        }
        av_packet_unref(pkt);
    }
    avcodec_send_packet(dec, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int run(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) {
        fmt::print("usage: quillet-bench import FILE [RATE]\n");
        return 2;
    }
    const std::string path = args[0];
    Decoded decoded;
    if (!plain_decode(path, decoded, true) || decoded.rate <= 0) {
        fmt::print("cannot decode {}\n", path);
        return 1;
    }
    const std::uint32_t file_rate = static_cast<std::uint32_t>(decoded.rate);
    const std::uint32_t rate =
        args.size() == 2 ? static_cast<std::uint32_t>(std::stoul(args[1])) : file_rate;
    const double duration =
        static_cast<double>(decoded.samples.size() / decoded.channels) / file_rate;

    constexpr int kRepeats = 3;
    double import_best = 1e300, decode_best = 1e300, resample_best = 0.0;
    std::uint64_t frames = 0;
    for (int r = 0; r < kRepeats; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        auto asset = quillet::core::decode_audio_file(path, rate);
        import_best = std::min(import_best, seconds_since(t0));
        if (!asset) {
            fmt::print("import failed: {}\n", asset.error().display());
            return 1;
        }
        frames = (*asset)->frames();
        asset = {};  // the sample file is deleted outside the timing

        Decoded scratch;
        t0 = std::chrono::steady_clock::now();
        plain_decode(path, scratch, false);
        decode_best = std::min(decode_best, seconds_since(t0));
    }
    if (rate != file_rate) {
        resample_best = 1e300;
        for (int r = 0; r < kRepeats; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            quillet::dsp::Resampler rs(decoded.channels, file_rate, rate, 1024,
                                       quillet::dsp::ResamplerMode::Offline);
            std::vector<float> out;
            std::size_t pos = 0;
            for (std::size_t n : decoded.packet_frames) {
                rs.process(
                    std::span<const float>(decoded.samples.data() + pos, n * decoded.channels),
                    out);
                pos += n * decoded.channels;
            }
            rs.flush(out);
            resample_best = std::min(resample_best, seconds_since(t0));
        }
    }
    // Second baseline: writing the asset's own float bytes into a new sample
    // file the way the import writes (256 KiB buffered writer, flushed).
    double write_best = 1e300;
    {
        auto asset = quillet::core::decode_audio_file(path, rate);
        if (!asset)
            return 1;
        const std::vector<float> bytes((*asset)->samples().begin(), (*asset)->samples().end());
        asset = {};
        constexpr std::size_t kBlock = 8192;
        for (int r = 0; r < kRepeats; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            auto writer = quillet::core::SampleFileWriter::create();
            if (!writer)
                return 1;
            for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
                const std::size_t n = std::min(kBlock, bytes.size() - at);
                if (!writer->write(std::span<const float>(bytes.data() + at, n)))
                    return 1;
            }
            auto file = std::move(*writer).finish();
            write_best = std::min(write_best, seconds_since(t0));
        }
    }
    print_figure("duration", duration, "s");
    print_figure("asset_frames", static_cast<double>(frames), "frames");
    print_figure("import", import_best, "s");
    print_figure("plain_decode", decode_best, "s");
    if (rate != file_rate)
        print_figure("resampler_alone", resample_best, "s");
    print_figure("write_bytes_alone", write_best, "s");
    print_figure("import_vs_writing", import_best / write_best,
                 "ratio (import / writing the bytes)");
    print_result(import_best / (decode_best + resample_best), "ratio");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("import", "FILE [RATE]: import vs plain libavcodec decode (+ resampler)", run);
