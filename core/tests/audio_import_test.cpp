#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "import/import_file_name.hpp"
#include "quillet/core/audio_import.hpp"
#include "quillet/dsp/resampler.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"

using namespace quillet::core;
using quillet::testing::run_tool;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    const char* file;
    unsigned channels;  // of the source; the asset holds min(channels, 2)
    std::uint32_t rate;
    std::vector<std::string> argv;  // "IN" and "OUT" stand for the paths
    const char* from;               // the source signal
};

std::vector<std::string> ffmpeg_args(std::vector<std::string> codec) {
    std::vector<std::string> a = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", "IN"};
    a.insert(a.end(), codec.begin(), codec.end());
    a.push_back("OUT");
    return a;
}

std::vector<std::string> sox_args(std::vector<std::string> format) {
    std::vector<std::string> a = {"sox", "IN"};
    a.insert(a.end(), format.begin(), format.end());
    a.push_back("OUT");
    return a;
}

// Every format and layout the import takes, with the source signal each is
// made from.
const std::vector<Fixture>& all_fixtures() {
    static const std::vector<Fixture> fixtures = {
        {"u8.wav", 1, 44100, sox_args({"-b", "8", "-e", "unsigned-integer"}), "mono44.wav"},
        {"s16.wav", 2, 48000, sox_args({"-b", "16"}), "st48.wav"},
        {"s24.wav", 2, 96000, sox_args({"-b", "24"}), "st96.wav"},
        {"f32.wav", 2, 48000, sox_args({"-b", "32", "-e", "float"}), "st48.wav"},
        {"f64.wav", 1, 44100, sox_args({"-b", "64", "-e", "float"}), "mono44.wav"},
        {"s24.aiff", 2, 44100, sox_args({"-b", "24"}), "st44.wav"},
        {"s16.caf", 2, 48000, sox_args({"-b", "16"}), "st48.wav"},
        {"s16_51.wav", 6, 48000, sox_args({"-b", "16"}), "six48.wav"},
        {"lame.mp3", 2, 44100, ffmpeg_args({"-c:a", "libmp3lame", "-b:a", "192k"}), "st44.wav"},
        {"mono.mp3", 1, 44100, ffmpeg_args({"-c:a", "libmp3lame", "-b:a", "96k"}), "mono44.wav"},
        {"s24.flac", 2, 96000, sox_args({"-b", "24"}), "st96.wav"},
        {"s16.flac", 1, 44100, ffmpeg_args({"-c:a", "flac"}), "mono44.wav"},
        {"vorbis.ogg", 2, 48000, ffmpeg_args({"-c:a", "libvorbis", "-q:a", "4"}), "st48.wav"},
        {"aac.m4a", 2, 44100, ffmpeg_args({"-c:a", "aac", "-b:a", "192k"}), "st44.wav"},
        {"aac_51.m4a", 6, 48000, ffmpeg_args({"-c:a", "aac", "-b:a", "320k"}), "six48.wav"},
        {"alac.m4a", 2, 48000, ffmpeg_args({"-c:a", "alac"}), "st48.wav"},
        {"flac.mkv", 2, 96000, ffmpeg_args({"-c:a", "flac"}), "st96.wav"},
        {"ima.wav", 2, 44100, ffmpeg_args({"-c:a", "adpcm_ima_wav"}), "st44.wav"},
        {"ms.wav", 2, 48000, ffmpeg_args({"-c:a", "adpcm_ms"}), "st48.wav"},
    };
    return fixtures;
}

const Fixture& fixture(const std::string& file) {
    for (const Fixture& f : all_fixtures()) {
        if (file == f.file)
            return f;
    }
    throw std::logic_error("no fixture " + file);
}

std::vector<float> read_floats(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> v(bytes.size() / sizeof(float));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    return v;
}

// The fixture files and ffmpeg's own decodes of them, each made when a test
// first asks for it (several at once in the background) and kept for the rest
// of the test program.
class FixtureSet {
  public:
    static FixtureSet& get() {
        static FixtureSet set;
        return set;
    }

    // The file, made by sox or ffmpeg from its source signal.
    fs::path path(const std::string& file) {
        EXPECT_TRUE(made(file).get()) << "could not make " << file;
        return dir_ / file;
    }

    // ffmpeg's decode of the file, with the decoder keeping priming and
    // padding as the import does, reduced to what the asset holds: mono stays
    // mono, wider audio keeps its first two channels.
    const std::vector<float>& reference(const std::string& file) {
        return reference_job(file).get();
    }

    // Starts making the files and their reference decodes, all at once.
    void prepare(const std::vector<std::string>& files) {
        for (const std::string& f : files)
            reference_job(f);
    }

    // Starts making the files only.
    void prepare_files(const std::vector<std::string>& files) {
        for (const std::string& f : files)
            made(f);
    }

  private:
    struct Source {
        const char* rate;
        const char* channels;
        std::vector<std::string> tones;
    };

    std::shared_future<bool> source(const std::string& file) {
        static const std::map<std::string, Source> sources = {
            {"st48.wav", {"48000", "2", {"sine", "440", "sine", "660"}}},
            {"st44.wav", {"44100", "2", {"sine", "300", "sine", "5000"}}},
            {"st96.wav", {"96000", "2", {"sine", "1000", "sine", "20000"}}},
            {"mono44.wav", {"44100", "1", {"sine", "440"}}},
            {"six48.wav",
             {"48000",
              "6",
              {"sine", "200", "sine", "300", "sine", "400", "sine", "500", "sine", "600", "sine",
               "700"}}},
        };
        return once(files_, file, [this, file] {
            const Source& s = sources.at(file);
            std::vector<std::string> argv = {"sox",
                                             "-n",
                                             "-r",
                                             s.rate,
                                             "-c",
                                             s.channels,
                                             "-b",
                                             "32",
                                             "-e",
                                             "float",
                                             (dir_ / file).string(),
                                             "synth",
                                             "1"};
            argv.insert(argv.end(), s.tones.begin(), s.tones.end());
            argv.insert(argv.end(), {"gain", "-6"});
            return run_tool(argv) == 0;
        });
    }

    std::shared_future<bool> made(const std::string& file) {
        return once(files_, file, [this, file] {
            const Fixture& f = fixture(file);
            if (!source(f.from).get())
                return false;
            std::vector<std::string> argv = f.argv;
            for (std::string& a : argv) {
                if (a == "IN")
                    a = (dir_ / f.from).string();
                if (a == "OUT")
                    a = (dir_ / file).string();
            }
            return run_tool(argv) == 0;
        });
    }

    std::shared_future<std::vector<float>> reference_job(const std::string& file) {
        return once(references_, file, [this, file] {
            const unsigned channels = fixture(file).channels;
            const fs::path raw = dir_ / (file + ".f32");
            if (!made(file).get())
                return std::vector<float>{};
            const int rc = run_tool({"ffmpeg", "-nostdin", "-loglevel", "error", "-flags2",
                                     "+skip_manual", "-i", (dir_ / file).string(), "-f", "f32le",
                                     "-c:a", "pcm_f32le", raw.string()});
            std::vector<float> all = rc == 0 ? read_floats(raw) : std::vector<float>{};
            if (channels <= 2)
                return all;
            std::vector<float> two;
            for (std::size_t i = 0; i + channels <= all.size(); i += channels) {
                two.push_back(all[i]);
                two.push_back(all[i + 1]);
            }
            return two;
        });
    }

    // The job for `key`, started by the first caller.
    template <class T, class Fn>
    std::shared_future<T> once(std::map<std::string, std::shared_future<T>>& jobs,
                               const std::string& key, Fn fn) {
        std::lock_guard lock(mutex_);
        auto it = jobs.find(key);
        if (it != jobs.end())
            return it->second;
        auto job = std::async(std::launch::async, fn).share();
        jobs.emplace(key, job);
        return job;
    }

    TempDir dir_holder_;
    fs::path dir_ = dir_holder_.path();
    std::mutex mutex_;
    std::map<std::string, std::shared_future<bool>> files_;
    std::map<std::string, std::shared_future<std::vector<float>>> references_;
};

std::vector<float> asset_samples(const AssetRef& a) {
    return std::vector<float>(a->samples().begin(), a->samples().end());
}

// Largest difference, or infinity when the lengths differ.
double max_difference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size())
        return INFINITY;
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, double(std::fabs(a[i] - b[i])));
    return d;
}

std::vector<fs::path> sample_files_in(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ".sf32")
            found.push_back(e.path());
    }
    return found;
}

void write_raw(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string read_raw(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Imports each file at its own rate and compares with ffmpeg's decode: same
// samples, same length, mono kept, wider audio cut to its first two channels.
void expect_imports_as_reference(const std::vector<std::string>& files) {
    FixtureSet& set = FixtureSet::get();
    set.prepare(files);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const Fixture& f = fixture(name);
        const fs::path file = set.path(name);
        auto asset = decode_audio_file(file, f.rate);
        ASSERT_TRUE(asset) << asset.error().display();
        const AssetRef a = *asset;
        EXPECT_EQ(a->channels(), f.channels == 1 ? 1 : 2);
        EXPECT_EQ(a->sample_rate(), f.rate);
        EXPECT_EQ(a->name(), fs::path(name).stem().string());
        EXPECT_EQ(a->source_path(), file);
        // Priming and padding included: never shorter than the 1 s signal.
        EXPECT_GE(a->frames(), f.rate);
        const std::vector<float>& want = set.reference(name);
        EXPECT_EQ(a->frames() * a->channels(), want.size());
        EXPECT_LE(max_difference(asset_samples(a), want), 1e-6);
    }
}

}  // namespace

// Every listed format and layout, in three groups so that each test program
// run makes only its own fixtures.
TEST(AudioImport, PcmContainersMatchTheReferenceDecode) {
    expect_imports_as_reference({"u8.wav", "s16.wav", "s24.wav", "f32.wav", "f64.wav", "s24.aiff",
                                 "s16.caf", "s16_51.wav"});
}

TEST(AudioImport, LosslessCodecsMatchTheReferenceDecode) {
    // FLAC and ALAC decode on frame threads: the tail only comes with the drain.
    expect_imports_as_reference({"s24.flac", "s16.flac", "alac.m4a", "flac.mkv"});
}

TEST(AudioImport, LossyAndAdpcmCodecsMatchTheReferenceDecode) {
    expect_imports_as_reference(
        {"lame.mp3", "mono.mp3", "vorbis.ogg", "aac.m4a", "aac_51.m4a", "ima.wav", "ms.wav"});
}

// Into a project of another rate the decoded audio goes through the offline
// converter once, with the exact stream length that gives.
TEST(AudioImport, ConvertsToTheProjectRate) {
    FixtureSet& set = FixtureSet::get();
    set.prepare({"lame.mp3", "s24.flac", "u8.wav", "aac_51.m4a"});
    struct Case {
        const char* file;
        unsigned channels;
        std::uint32_t from, to;
    };
    for (const Case c : {Case{"lame.mp3", 2, 44100, 48000}, Case{"s24.flac", 2, 96000, 44100},
                         Case{"u8.wav", 1, 44100, 48000}, Case{"aac_51.m4a", 6, 48000, 44100}}) {
        SCOPED_TRACE(c.file);
        auto asset = decode_audio_file(set.path(c.file), c.to);
        ASSERT_TRUE(asset) << asset.error().display();
        const unsigned ch = c.channels == 1 ? 1 : 2;
        const std::vector<float>& decoded = set.reference(c.file);
        quillet::dsp::Resampler r(ch, c.from, c.to, 1024, quillet::dsp::ResamplerMode::Offline);
        std::vector<float> want, out;
        r.process(decoded, out);
        want = out;
        r.flush(out);
        want.insert(want.end(), out.begin(), out.end());
        const std::uint64_t n = decoded.size() / ch;
        EXPECT_EQ((*asset)->frames(), (2 * n * c.to + c.from) / (2 * std::uint64_t{c.from}));
        EXPECT_EQ((*asset)->sample_rate(), c.to);
        EXPECT_LE(max_difference(asset_samples(*asset), want), 1e-6);
    }
}

// A file slower than 8000 Hz is converted from its own rate, so it keeps its
// length in seconds and its pitch.
TEST(AudioImport, FilesBelow8000HzKeepTheirSpeed) {
    TempDir dir;
    const fs::path file = dir / "slow.wav";
    ASSERT_EQ(run_tool({"sox", "-n", "-r", "4000", "-c", "1", "-b", "16", file.string(), "synth",
                        "1", "sine", "500", "gain", "-6"}),
              0);
    auto asset = decode_audio_file(file, 48000);
    ASSERT_TRUE(asset) << asset.error().display();
    ASSERT_EQ((*asset)->frames(), 48000u);
    // The tone is still at 500 Hz.
    const auto s = (*asset)->samples();
    double c = 0, q = 0;
    for (std::size_t i = 4000; i < 44000; ++i) {
        const double ph = 2 * std::numbers::pi * 500.0 * static_cast<double>(i) / 48000.0;
        c += s[i] * std::sin(ph);
        q += s[i] * std::cos(ph);
    }
    EXPECT_NEAR(2 * std::hypot(c, q) / 40000.0, 0.5, 0.01);
    // A project rate below 8000 is treated as 8000, the lowest rate an asset has.
    auto low = decode_audio_file(file, 4000);
    ASSERT_TRUE(low) << low.error().display();
    EXPECT_EQ((*low)->sample_rate(), 8000u);
    EXPECT_EQ((*low)->frames(), 8000u);
}

// A 16-bit mono WAV header claiming `rate` and `frames`.
std::string wav_header_bytes(std::uint32_t rate, std::uint64_t frames) {
    std::string h;
    auto u32 = [&](std::uint64_t v) {
        for (int i = 0; i < 4; ++i)
            h += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](unsigned v) {
        h += static_cast<char>(v & 0xff);
        h += static_cast<char>(v >> 8);
    };
    h += "RIFF";
    u32(36 + frames * 2);
    h += "WAVEfmt ";
    u32(16);
    u16(1);  // integer PCM
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    h += "data";
    u32(frames * 2);
    return h;
}

// Headers no one should trust: a rate too low to be audio would turn a few
// kilobytes into gigabytes, a stated length past 24 hours would keep the job
// writing for hours. Both are refused before anything is written.
TEST(AudioImport, HostileHeadersAreRefusedBeforeWriting) {
    TempDir dir;
    const fs::path tmp = dir / "tmp";
    fs::create_directory(tmp);
    ScopedEnv tmpdir("TMPDIR", tmp.string());
    struct Case {
        std::uint32_t rate;
        std::uint64_t frames;
        const char* error;        // null: imports
        std::uint64_t converted;  // frames at 48 kHz when it imports
    };
    const Case cases[] = {
        {1, 8192, "Audio decode error: unsupported sample rate: 1 Hz", 0},
        {999, 8192, "Audio decode error: unsupported sample rate: 999 Hz", 0},
        {1000, 8192, nullptr, 8192 * 48},
        {4000, 8192, nullptr, 8192 * 12},
        // 27.8 hours at 1000 Hz, held by the file as a hole of zeros.
        {1000, 100'000'000,
         "Audio decode error: limit reached: the audio lasts 27.8 hours; at most 24 hours can be "
         "imported",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const fs::path file = dir / "hostile.wav";
        write_raw(file, wav_header_bytes(c.rate, c.frames));
        ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(44 + 2 * c.frames)), 0);
        const auto t0 = std::chrono::steady_clock::now();
        auto asset = decode_audio_file(file, 48000);
        // The refusal costs nothing; the old import wrote for minutes here.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        if (c.error == nullptr) {
            ASSERT_TRUE(asset) << asset.error().display();
            EXPECT_EQ((*asset)->frames(), c.converted);
        } else {
            ASSERT_FALSE(asset);
            EXPECT_EQ(asset.error().display(), c.error);
        }
        asset = {};
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

TEST(AudioImport, ProbeHintAndAssetName) {
    struct Case {
        const char* path;
        const char* hint;
        const char* name;
    };
    const Case cases[] = {
        {"/a/take.WAV", "WAV", "take"},
        {"/a/.wav", "", ".wav"},
        {"/a/take", "", "take"},
        {"take.tar.gz", "gz", "take.tar"},
        {"/a/take1:intro.wav", "wav", "take1:intro"},
        {"/a/b.d/take", "", "take"},
        {"/a/..", "", "Audio"},
        {"/", "", "Audio"},
        {"/a/t\xff.wav", "wav", "Audio"},
        {"/a/take.w\xc3", "", "take"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(import_probe_hint(c.path), c.hint) << c.path;
        EXPECT_EQ(import_asset_name(c.path), c.name) << c.path;
    }
}

// The file is opened by us: names that look like protocols or options are
// just names.
TEST(AudioImport, NamesAreNeverProtocols) {
    FixtureSet& set = FixtureSet::get();
    TempDir dir;
    for (const char* name : {"take1:intro.wav", "pipe:0.wav", "file:x", "-i.wav"}) {
        const fs::path p = dir / name;
        fs::copy_file(set.path("s16.wav"), p);
        auto asset = decode_audio_file(p, 48000);
        ASSERT_TRUE(asset) << name << ": " << asset.error().display();
        EXPECT_EQ((*asset)->frames(), 48000u) << name;
    }
}

// Broken and hostile files import what decodes cleanly or fail with a clear
// error, and never leave a sample file behind when they fail.
TEST(AudioImport, BrokenFilesFailCleanly) {
    FixtureSet& set = FixtureSet::get();
    TempDir dir;
    const fs::path tmp = dir / "tmp";
    fs::create_directory(tmp);
    ScopedEnv tmpdir("TMPDIR", tmp.string());

    const std::string wav = read_raw(set.path("s16.wav"));
    // sox writes a plain 44-byte header for 16-bit stereo.
    ASSERT_EQ(wav.substr(36, 4), "data");
    const std::size_t data = wav.size() - 44;
    auto with_data_size = [&](std::uint32_t size, std::size_t keep) {
        std::string b = wav.substr(0, 44 + keep);
        for (int i = 0; i < 4; ++i)
            b[40 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
        return b;
    };
    std::mt19937 rng(42);
    std::string noise(20000, '\0');
    for (char& ch : noise)
        ch = static_cast<char>(rng());

    const std::string playlist = "#EXTM3U\n#EXTINF:1,x\n" + set.path("s16.wav").string() + "\n";
    const std::string concat =
        "ffconcat version 1.0\nfile '" + set.path("s16.wav").string() + "'\n";
    const std::string no_reader =
        "Audio decode error: probe failed: unsupported feature: core (probe): no suitable format "
        "reader found";

    struct Case {
        const char* name;
        std::string bytes;
        const char* error;     // display text, or a prefix ending in '*'; null: imports
        std::uint64_t frames;  // when it imports
    };
    const Case cases[] = {
        {"truncated.wav", wav.substr(0, 44 + data / 2), nullptr, 24000},
        {"header_only.wav", with_data_size(0, 0), "Audio stream contains no frames", 0},
        {"lying_size.wav", with_data_size(0xFFFFFFF0u, data / 4), nullptr, 12000},
        {"random.wav", noise, no_reader.c_str(), 0},
        {"empty.wav", "", no_reader.c_str(), 0},
        {"playlist.wav", playlist, no_reader.c_str(), 0},
        {"list.m3u8", playlist, no_reader.c_str(), 0},
        {"concat.wav", concat, no_reader.c_str(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / c.name;
        write_raw(p, c.bytes);
        auto asset = decode_audio_file(p, 48000);
        if (c.error == nullptr) {
            ASSERT_TRUE(asset) << asset.error().display();
            EXPECT_EQ((*asset)->frames(), c.frames);
        } else {
            ASSERT_FALSE(asset);
            EXPECT_EQ(asset.error().display(), c.error);
        }
        asset = {};
        EXPECT_TRUE(sample_files_in(tmp).empty());
    }

    // What the user is told of each: what is no audio at all, and what holds
    // none, apart from a file that cannot be read.
    auto cause_of = [&](const fs::path& p) {
        auto a = decode_audio_file(p, 48000);
        return a ? CoreErrorCause::Unspecified : a.error().cause();
    };
    EXPECT_EQ(cause_of(dir / "random.wav"), CoreErrorCause::NotAudio);
    EXPECT_EQ(cause_of(dir / "empty.wav"), CoreErrorCause::NotAudio);
    EXPECT_EQ(cause_of(dir / "header_only.wav"), CoreErrorCause::NoAudio);
    EXPECT_EQ(cause_of(dir / "missing.wav"), CoreErrorCause::Unreadable);

    auto missing = decode_audio_file(dir / "missing.wav", 48000);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), CoreErrorKind::Io);
    EXPECT_EQ(missing.error().display(), "I/O error: No such file or directory");
    auto directory = decode_audio_file(dir.path(), 48000);
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().kind(), CoreErrorKind::Io);
    // A named pipe without a writer must not stall the import job.
    const fs::path fifo = dir / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto piped = decode_audio_file(fifo, 48000);
    ASSERT_FALSE(piped);
    EXPECT_EQ(piped.error().display(), no_reader);
    EXPECT_TRUE(sample_files_in(tmp).empty());
}

// Cut short or damaged compressed files: whatever decodes comes in, as
// ffmpeg decodes it, or the import fails with a decode error.
TEST(AudioImport, DamagedCompressedFiles) {
    FixtureSet& set = FixtureSet::get();
    set.prepare_files({"lame.mp3", "s24.flac", "vorbis.ogg", "aac.m4a", "flac.mkv", "ms.wav"});
    TempDir dir;
    for (const char* file :
         {"lame.mp3", "s24.flac", "vorbis.ogg", "aac.m4a", "flac.mkv", "ms.wav"}) {
        const std::string bytes = read_raw(set.path(file));
        const std::string ext = fs::path(file).extension().string();
        std::string damaged = bytes;
        for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 300; ++i)
            damaged[i] ^= 0x5a;
        const std::pair<const char*, std::string> variants[] = {
            {"cut", bytes.substr(0, bytes.size() * 2 / 5)},
            {"damaged", damaged},
        };
        for (const auto& [kind, data] : variants) {
            SCOPED_TRACE(std::string(file) + " " + kind);
            const fs::path p = dir / (std::string(kind) + "_" + file);
            write_raw(p, data);
            auto asset = decode_audio_file(p, 48000);
            if (!asset) {
                EXPECT_EQ(asset.error().kind(), CoreErrorKind::Decode) << asset.error().display();
                // Recognised, then given up on: damaged, not "no audio".
                EXPECT_TRUE(asset.error().cause() == CoreErrorCause::Damaged ||
                            asset.error().cause() == CoreErrorCause::NotAudio)
                    << asset.error().display();
                continue;
            }
            EXPECT_LE((*asset)->frames(), 3u * 48000u);
        }
    }
}

// The first audio stream is imported, whatever comes before it; a file with
// no audio stream says so.
TEST(AudioImport, FirstAudioStreamOfAContainer) {
    TempDir dir;
    const fs::path both = dir / "video_then_audio.mkv";
    const fs::path video = dir / "video.mkv";
    ASSERT_EQ(
        run_tool(
            {"ffmpeg", "-nostdin",  "-loglevel",  "error",
             "-f",     "lavfi",     "-i",         "testsrc=size=32x32:rate=10:duration=1",
             "-f",     "lavfi",     "-i",         "sine=frequency=440:sample_rate=48000:duration=1",
             "-f",     "lavfi",     "-i",         "sine=frequency=880:sample_rate=22050:duration=2",
             "-map",   "0",         "-map",       "1",
             "-map",   "2",         "-c:v",       "ffv1",
             "-c:a",   "pcm_s16le", both.string()}),
        0);
    ASSERT_EQ(run_tool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc=size=32x32:rate=10:duration=1", "-c:v", "ffv1", video.string()}),
              0);
    auto asset = decode_audio_file(both, 48000);
    ASSERT_TRUE(asset) << asset.error().display();
    EXPECT_EQ((*asset)->frames(), 48000u);  // the 1 s stream at 48000 Hz, not the second
    EXPECT_EQ((*asset)->channels(), 1);
    auto none = decode_audio_file(video, 48000);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().display(), "Audio decode error: No supported audio track found");
    EXPECT_EQ(none.error().cause(), CoreErrorCause::NotAudio);
}

TEST(AudioImport, SeveralImportsAtOnce) {
    FixtureSet& set = FixtureSet::get();
    set.prepare_files({"s24.flac", "alac.m4a", "vorbis.ogg", "lame.mp3"});
    std::vector<std::future<CoreResult<AssetRef>>> jobs;
    for (const char* file : {"s24.flac", "alac.m4a", "vorbis.ogg", "lame.mp3"}) {
        jobs.push_back(std::async(std::launch::async,
                                  [p = set.path(file)] { return decode_audio_file(p, 48000); }));
    }
    std::vector<std::uint64_t> ids;
    for (auto& j : jobs) {
        auto a = j.get();
        ASSERT_TRUE(a) << a.error().display();
        ids.push_back((*a)->id());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}
