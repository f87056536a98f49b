// The ".quillet" project file: round trip of every record and sample, the
// manifest's text, the reader's errors and rules, and saves that fail, race or
// are killed.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "process_stamp.hpp"
#include "project_file/json_text_writer.hpp"
#include "project_file/project_manifest.hpp"
#include "project_file_fixtures.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project_io.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/testing/file_lock.hpp"
#include "quillet/testing/temp_dir.hpp"

// The process environment, copied by start_saver_child into the child's envp with TMPDIR and the
// save target replaced.
extern char** environ;

using namespace quillet::core;
using namespace quillet::core::test;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
namespace fs = std::filesystem;
namespace settings = quillet::settings;
using ordered_json = nlohmann::ordered_json;

namespace {

// A plug-in slot with fixed component codes, disabled, state revision 3 and an optional saved
// state, so that slots stored in a project round-trip as whole records and compare equal with
// operator==.
settings::AuPluginSlot slot(std::uint64_t id, std::string name,
                            std::optional<std::string> state = std::nullopt) {
    settings::AuPluginSlot s;
    s.id = id;
    s.component_type = settings::four_char_code("aufx");
    s.component_subtype = 0x4C696D31;
    s.component_manufacturer = 0xFFFFFFFF;
    s.name = std::move(name);
    s.manufacturer_name = "Steve Harris";
    s.enabled = false;
    s.state_plist_b64 = std::move(state);
    s.state_revision = 3;
    return s;
}

// A project in which every saved field differs from its default, with a mono
// and two stereo assets, one of them used on two tracks and one not used at all.
struct RichProject {
    // Members are initialised in declaration order, so the four assets exist before the
    // constructor body puts them into clips. Each has its own seed, so a payload read into the
    // wrong asset fails has_pattern.
    AssetRef stereo = pattern_asset("stereo \"take\"", 70'000, 2, 1);
    // A mono asset at 44100 Hz with an odd frame count; its payload is 30'001 * 4 bytes, which the
    // size check in the round trip test relies on.
    AssetRef mono = pattern_asset("mono ẩm", 30'001, 1, 2, 44100);
    // Only the undo snapshot below uses this asset, so the writer must not store it: the round
    // trip test expects three manifest assets.
    AssetRef unused = pattern_asset("unused", 1000, 2, 3);
    // Zero frames: its manifest entry has byte_len 0 and it adds no payload bytes.
    AssetRef empty = pattern_asset("empty", 0, 2, 4);
    Project project{44100};

    RichProject() {
        Project& p = project;
        p.name = "ignored: the file name wins";
        p.master_gain_db = -2.5f;
        p.master_fx.eq.enabled = true;
        p.master_fx.eq.mid_q = 0.1f;
        // A tiny ratio, to check that the float text reads back to the same 32-bit value.
        p.master_fx.compressor.ratio = 1e-30f;
        p.master_fx.limiter = {true, 1.5f, -0.3f, 40.0f, false};
        // The only slot with a saved state on the master bus; its id 9001 is one of the ids the
        // object counter must pass after loading.
        p.master_fx.au_plugins = {slot(9001, "Fast Lookahead limiter", "YnBsaXN0MDA=")};
        p.master_fx.mono_monitor = true;
        p.loop_enabled = true;
        p.loop_range = FrameRange{500, 100};  // kept as stored, even reversed
        p.auto_crossfade = false;
        p.snap_zero_crossing = false;
        // The bins hold FLT_MAX and a negative zero; the round trip checks the sign bit of bin 3
        // separately, since -0.0f == 0.0f would hide a lost sign.
        p.noise_profile = std::make_shared<const settings::NoiseProfile>(
            settings::NoiseProfile{8, 44100, {0.5f, 1e-7f, FLT_MAX, -0.0f, 0.1f}});
        // Marker names with a newline, tab, quote, backslash and a control byte, all of which the
        // manifest writer must escape.
        p.markers = {{41, 10, "Intro\n\t\"x\"\\", 3}, {42, 20, "Verse\x01", 255}};

        Track a;
        a.id = 11;
        a.name = "Giọng hát 🎤";
        a.color = {1, 2, 250};
        a.gain_db = -120.5f;
        // Pan outside the usual range; LoadedValuesAreNormalised shows the reader keeps it as
        // stored.
        a.pan = 3.0f;
        a.muted = true;
        a.solo = true;
        a.armed = true;
        a.height = 200.25f;
        a.view_mode = ViewMode::Split;
        a.fx.noise_reduction = {true, 18.5f, 1.25f, 7};
        a.fx.gate = {true, -50.0f, -20.0f, 1.0f, 2.0f, 3.0f};
        a.fx.eq.low_gain_db = 4.75f;
        a.fx.deesser = {true, 5000.0f, -30.0f, 3.0f};
        a.fx.compressor.knee_db = 0.0f;
        a.fx.delay = {true, 100.0f, 0.9f, 0.5f, false, 3000.0f};
        a.fx.reverb = {true, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f};
        a.fx.au_plugins = {slot(9002, "A"), slot(9003, "B", "AAAA")};
        a.volume_automation = {{0, -6.0f}, {1000, 12.0f}, {5000, -60.0f}};
        a.show_automation = true;
        // Argument order for clip(): id, name, asset, timeline start, source offset, length, gain
        // dB, fade-in, fade-out, muted.
        a.clips.push_back(clip(101, "c1", stereo, 0, 5, 1000, -3.0f, 10, 20, true));
        a.clips.push_back(clip(102, "c2", mono, 100, 0, 30'001, 0.0f, 0, 0, false));
        // Offset 69'990 plus a length of 2^20 runs far past the 70'000 frames of the asset, and
        // the fade-in equals the length; both must load back unchanged.
        a.clips.push_back(
            clip(103, "past the end", stereo, 200, 69'990, 1u << 20, 1.0f, 1u << 20, 0, false));

        Track b = Track::create("B", 1);
        b.id = 12;
        // A clip rendered by an older version, named after another plug-in
        // format: loading keeps the name it was saved with.
        b.clips.push_back(clip(104, "B (AU)", stereo, 7, 0, 10, 0.0f, 0, 0, false));
        // A zero-length clip on the zero-frame asset.
        b.clips.push_back(clip(105, "empty", empty, 9, 0, 0, 0.0f, 0, 0, false));
        p.tracks.push_back(std::move(a));
        p.tracks.push_back(std::move(b));

        // Only the undo history holds this one: it is not saved.
        p.undo_stack.push_back(p.snapshot());
        // This extra clip exists only in the history, so the unused asset must not appear in the
        // saved file.
        p.undo_stack.back().tracks.edit(1).clips.push_back(
            clip(106, "undo only", unused, 0, 0, 10, 0, 0, 0, false));
    }

    // Builds a clip from every saved field; the other tests use it too.
    static Clip clip(std::uint64_t id, std::string name, AssetRef asset, std::uint64_t start,
                     std::uint64_t offset, std::uint64_t length, float gain, std::uint64_t fade_in,
                     std::uint64_t fade_out, bool muted) {
        Clip c;
        c.id = id;
        c.name = std::move(name);
        c.asset = std::move(asset);
        c.timeline_start = start;
        c.source_offset = offset;
        c.length = length;
        c.gain_db = gain;
        c.fade_in_frames = fade_in;
        c.fade_out_frames = fade_out;
        c.muted = muted;
        return c;
    }
};

// Tracks compared field by field; clips by their fields and their audio.
void expect_same_tracks(const Project& loaded, const Project& saved) {
    // A size mismatch ends the comparison, since the per-clip loop below indexes both vectors.
    ASSERT_EQ(loaded.tracks.size(), saved.tracks.size());
    for (std::size_t t = 0; t < saved.tracks.size(); ++t) {
        // Copies, because each loaded clip's asset pointer is swapped for the saved one before the
        // whole tracks are compared.
        Track want = saved.tracks[t];
        Track got = loaded.tracks[t];
        ASSERT_EQ(got.clips.size(), want.clips.size());
        for (std::size_t c = 0; c < want.clips.size(); ++c) {
            const Asset& a = *got.clips[c].asset;
            const Asset& b = *want.clips[c].asset;
            // A load makes fresh assets with new ids and new sample files; only their metadata and
            // samples must match.
            EXPECT_NE(a.id(), b.id()) << "assets get new ids";
            EXPECT_EQ(a.name(), b.name());
            EXPECT_EQ(a.sample_rate(), b.sample_rate());
            EXPECT_EQ(a.channels(), b.channels());
            EXPECT_EQ(a.frames(), b.frames());
            EXPECT_TRUE(std::equal(a.samples().begin(), a.samples().end(), b.samples().begin(),
                                   b.samples().end()));
            EXPECT_NE(a.file_path(), b.file_path());
            // With the asset pointer made the same, operator== on the tracks compares every other
            // track and clip field.
            got.clips[c].asset = want.clips[c].asset;
        }
        EXPECT_EQ(got, want) << "track " << t;
    }
}

// Counts all entries of the folder, files and folders alike, without descending.
std::size_t count_files(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

// A valid manifest with one two-frame stereo asset (id 7) used by one clip.
ProjectManifest small_manifest() {
    // Asset 7: 2 frames of 2 channels of 4-byte floats, so byte_len is 2 * 2 * 4 = 16. The clip's
    // fields follow the same order as RichProject::clip.
    ProjectManifest m;
    m.version = 1;
    m.name = "small";
    m.sample_rate = 48000;
    m.assets.push_back({7, "a", 48000, 2, 2, 16});
    SavedTrack t;
    t.id = 1;
    t.name = "T";
    t.clips.push_back({2, "c", 7, 0, 0, 2, 0.0f, 0, 0, false});
    m.tracks.push_back(t);
    return m;
}

// Exactly the 16 bytes of asset 7, in the order the reader returns them as samples.
const std::string kSmallPayload = float_bytes({0.25f, -0.5f, 0.75f, -1.0f});

// Goes through the real encoder and keeps key order, which the array-of-values case in
// ReaderDefaultsAndRecordRules relies on.
ordered_json as_json(const ProjectManifest& m) {
    auto text = encode_project_manifest(m);
    EXPECT_TRUE(text.has_value());
    return ordered_json::parse(*text);
}

// Serialises the edited DOM back to text, so the project's own parser, not nlohmann's, does the
// reading.
tl::expected<ProjectManifest, std::string> parse_json(const ordered_json& j) {
    return parse_project_manifest(j.dump());
}

}  // namespace

// Writes the rich project, loads it, and checks every saved field, the file's layout and the id
// counter.
TEST(ProjectFile, RoundTripKeepsEveryRecordAndSample) {
    TempDir tmp;
    RichProject rich;
    const Project& saved = rich.project;
    // Neither folder exists yet; the writer must create them.
    const fs::path target = tmp / "nested" / "dir" / "Song.quillet";
    auto written = write_project_file(saved, target);
    ASSERT_TRUE(written) << written.error().display();
    // The temporary file the save writes first must be gone, leaving only the target.
    EXPECT_EQ(count_files(target.parent_path()), 1u) << "no temporary file left";

    auto loaded = read_project_file(target);
    ASSERT_TRUE(loaded) << loaded.error().display();
    const Project& p = *loaded;
    EXPECT_EQ(p.name, "Song");
    EXPECT_EQ(p.sample_rate, 44100u);
    EXPECT_EQ(p.master_gain_db, saved.master_gain_db);
    EXPECT_EQ(p.master_fx, saved.master_fx);
    EXPECT_EQ(p.loop_enabled, true);
    EXPECT_EQ(p.loop_range, saved.loop_range);
    EXPECT_EQ(p.auto_crossfade, false);
    EXPECT_EQ(p.snap_zero_crossing, false);
    ASSERT_TRUE(p.noise_profile);
    EXPECT_EQ(*p.noise_profile, *saved.noise_profile);
    EXPECT_TRUE(std::signbit(p.noise_profile->bin_floor[3]));
    EXPECT_EQ(p.markers, saved.markers);
    expect_same_tracks(p, saved);
    // Loading starts a fresh state: revision 1, not dirty, no history, no selection or play range.
    EXPECT_EQ(p.revision, 1u);
    EXPECT_FALSE(p.dirty);
    EXPECT_EQ(p.path, target);
    EXPECT_TRUE(p.undo_stack.empty());
    EXPECT_FALSE(p.selection);
    EXPECT_FALSE(p.play_range);
    EXPECT_NE(p.identity(), saved.identity());

    // One payload per used asset (the shared one once, in order of first use).
    const std::string bytes = read_bytes(target);
    std::uint64_t n = 0;
    // The 8-byte manifest length sits after the 8-byte magic, least significant byte first;
    // reading from byte 15 down to byte 8 builds it, e.g. bytes 0x34, 0x12, then zeros give n =
    // 0x1234.
    for (int i = 7; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(bytes[8 + i]);
    // The manifest text starts right after the 16-byte header.
    auto manifest = parse_project_manifest(std::string_view(bytes).substr(16, n));
    ASSERT_TRUE(manifest) << manifest.error();
    ASSERT_EQ(manifest->assets.size(), 3u);
    EXPECT_EQ(manifest->assets[0].name, rich.stereo->name());
    EXPECT_EQ(manifest->assets[1].name, rich.mono->name());
    EXPECT_EQ(manifest->assets[2].byte_len, 0u);
    // Header, manifest, then the stereo payload (70'000 frames * 2 channels * 4 bytes) and the
    // mono one (30'001 * 4); the empty asset adds nothing and the unused one is not stored.
    EXPECT_EQ(bytes.size(), 16 + n + 70'000 * 8 + 30'001 * 4);

    // Loaded ids are above the counter afterwards.
    EXPECT_GT(next_object_id(), 9003u);

    // Saving the loaded project again keeps object ids but links new asset ids.
    ASSERT_TRUE(write_project_file(p, tmp / "again.quillet"));
    auto again = read_project_file(tmp / "again.quillet");
    ASSERT_TRUE(again);
    expect_same_tracks(*again, saved);
}

// Samples in memory (a tmpfs) and the project on disk: the kernel cannot copy
// between them, and the copy falls back to the maps and a buffer. The asset is
// large enough to be copied in several pieces at once.
TEST(ProjectFile, RoundTripAcrossFileSystems) {
    if (!fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm";
    TempDir disk;
    // A folder on /dev/shm named after the disk TempDir, so parallel runs do not share it.
    const fs::path memory = fs::path("/dev/shm") / disk.path().filename();
    fs::create_directory(memory);
    {
        // New sample files go to the tmpfs folder; the loaded asset's file must land there too.
        ScopedEnv tmpdir("TMPDIR", memory.string());
        Project p(48000);
        p.tracks.push_back(Track::create("T", 0));
        // 5'000'000 stereo frames is 40'000'000 payload bytes, enough for the copy to run in
        // several pieces.
        const AssetRef big = pattern_asset("big", 5'000'000, 2, 77);
        p.tracks.edit(0).clips.push_back(
            RichProject::clip(1, "c", big, 0, 0, 5'000'000, 0, 0, 0, false));
        ASSERT_TRUE(write_project_file(p, disk / "p.quillet"));
        auto loaded = read_project_file(disk / "p.quillet");
        ASSERT_TRUE(loaded) << loaded.error().display();
        const Asset& a = *loaded->tracks[0].clips[0].asset;
        EXPECT_EQ(a.file_path().parent_path(), memory);
        EXPECT_TRUE(has_pattern(a, 77));
    }
    // TempDir does not cover the folder on /dev/shm, so it is removed here.
    fs::remove_all(memory);
}

// The manifest of an empty project is pinned byte for byte: key order, float text and every
// default of the master bus.
TEST(ProjectFile, EmptyProjectIsHeaderAndPinnedManifest) {
    TempDir tmp;
    Project empty(48000);
    ASSERT_TRUE(write_project_file(empty, tmp / "Empty.quillet"));
    const std::string manifest =
        R"({"version":1,"name":"Empty","sample_rate":48000,"master_gain_db":0.0,"master_fx":{)"
        R"("eq":{"enabled":false,"high_pass_hz":20.0,"low_freq_hz":120.0,"low_gain_db":0.0,)"
        R"("mid_freq_hz":1000.0,"mid_gain_db":0.0,"mid_q":1.0,"high_freq_hz":8000.0,)"
        R"("high_gain_db":0.0,"low_pass_hz":20000.0},"compressor":{"enabled":false,)"
        R"("threshold_db":-18.0,"ratio":4.0,"attack_ms":10.0,"release_ms":120.0,"knee_db":6.0,)"
        R"("makeup_gain_db":0.0},"limiter":{"enabled":false,"input_drive_db":0.0,)"
        R"("ceiling_dbtp":-1.0,"release_ms":80.0,"auto_release":true},"au_plugins":[],)"
        R"("mono_monitor":false},"loop_enabled":false,"loop_range":null,"auto_crossfade":true,)"
        R"("snap_zero_crossing":true,"noise_profile":null,"markers":[],"assets":[],"tracks":[]})";
    // With no length argument, project_file_bytes writes the manifest's own size into the header.
    EXPECT_EQ(read_bytes(tmp / "Empty.quillet"), project_file_bytes(manifest));

    auto loaded = read_project_file(tmp / "Empty.quillet");
    ASSERT_TRUE(loaded) << loaded.error().display();
    EXPECT_TRUE(loaded->tracks.empty());
    EXPECT_TRUE(loaded->markers.empty());
    EXPECT_EQ(loaded->revision, 1u);
    EXPECT_EQ(loaded->master_fx, settings::MasterBusConfig{});
}

// Checks the float text of the manifest writer and that each value reads back bit for bit.
TEST(ProjectFile, ManifestTextEncoding) {
    // Floats: shortest text that reads back exactly, integral ones with ".0".
    const std::pair<float, const char*> floats[] = {
        {0.0f, "0.0"},       {-0.0f, "-0.0"},      {-18.0f, "-18.0"},  {20000.0f, "20000.0"},
        {0.1f, "0.1"},       {0.22f, "0.22"},      {1e20f, "1.0e+20"}, {FLT_MAX, "3.4028235e+38"},
        {1e-45f, "1.0e-45"}, {1.5e-7f, "1.5e-07"},
    };
    for (const auto& [value, text] : floats) {
        std::string out;
        json::append_float32(out, value);
        EXPECT_EQ(out, text);
        ProjectManifest m = small_manifest();
        m.master_gain_db = value;
        auto back = parse_project_manifest(*encode_project_manifest(m));
        ASSERT_TRUE(back) << back.error();
        // memcmp rather than ==, so that -0.0 read back as 0.0 fails.
        EXPECT_EQ(std::memcmp(&back->master_gain_db, &value, 4), 0) << text;
    }

    // Strings: quote, backslash and control characters escaped, UTF-8 as is.
    json::TextWriter w;
    w.string("a\"b\\c\b\t\n\f\r\x01\x1f/é😀");
    EXPECT_EQ(w.text(), R"("a\"b\\c\b\t\n\f\r\u0001\u001f/é😀")");
    EXPECT_FALSE(w.failed());
}

TEST(ProjectFile, UnwritableValuesFailBeforeAnythingIsWritten) {
    TempDir tmp;
    const fs::path target = tmp / "p.quillet";
    // The previous content of the target, which no failed save may touch.
    write_bytes(target, "old");
    struct Case {
        const char* what;
        void (*spoil)(Project&);
        const char* payload;
    };
    const Case cases[] = {
        {"NaN gain", [](Project& p) { p.tracks.edit(0).gain_db = std::nanf(""); },
         "Manifest JSON: NaN in field `gain_db`"},
        {"infinite EQ", [](Project& p) { p.master_fx.eq.low_gain_db = INFINITY; },
         "Manifest JSON: infinite value in field `low_gain_db`"},
        {"NaN profile bin",
         [](Project& p) {
             // The second bin is a NaN with its sign bit set; it must still be refused as NaN.
             p.noise_profile = std::make_shared<const settings::NoiseProfile>(
                 settings::NoiseProfile{2048, 48000, {0.0f, -NAN}});
         },
         "Manifest JSON: NaN in field `bin_floor`"},
        {"invalid UTF-8 name", [](Project& p) { p.tracks.edit(0).name = "bad \xC3\x28"; },
         "Manifest JSON: invalid UTF-8 in field `name`"},
    };
    // Each case spoils one field of an otherwise valid one-track project and expects an Encode
    // error naming that field.
    for (const Case& c : cases) {
        Project p(48000);
        p.tracks.push_back(Track::create("T", 0));
        c.spoil(p);
        auto r = write_project_file(p, target);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().kind(), CoreErrorKind::Encode) << c.what;
        EXPECT_EQ(r.error().payload(), c.payload);
        // Encoding fails before any byte is written: the old target stays and no temporary file
        // remains.
        EXPECT_EQ(read_bytes(target), "old");
        EXPECT_EQ(count_files(tmp.path()), 1u);
    }

    // A manifest a reader would refuse for its size is refused by the writer.
    Project big(48000);
    // 65 names of 2^20 bytes each are 68'157'440 bytes, more than the 67'108'864 (2^26) bytes the
    // reader accepts, so the writer refuses them with that limit in its message.
    for (int i = 0; i < 65; ++i)
        big.markers.push_back({1, 0, std::string(1 << 20, 'm'), 0});
    auto r = write_project_file(big, target);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), CoreErrorKind::Encode);
    EXPECT_NE(r.error().payload().find("67108864"), std::string::npos) << r.error().payload();
    EXPECT_EQ(read_bytes(target), "old");
    EXPECT_EQ(count_files(tmp.path()), 1u);
}

TEST(ProjectFile, FailedSavesLeaveTargetAndFolderAsTheyWere) {
    TempDir tmp;
    RichProject rich;
    // The folder cannot be made: a file stands where it should be.
    write_bytes(tmp / "file", "x");
    auto r = write_project_file(rich.project, tmp / "file" / "p.quillet");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), CoreErrorKind::Io);

    // The rename fails: the target is a folder. The complete temporary file is
    // removed again.
    fs::create_directory(tmp / "dir.quillet");
    // The temporary file is complete, but renaming it over a folder fails.
    r = write_project_file(rich.project, tmp / "dir.quillet");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), CoreErrorKind::Io);
    // Only "file" and "dir.quillet" are left: the temporary file was removed and nothing went into
    // the folder.
    EXPECT_EQ(count_files(tmp.path()), 2u);
    EXPECT_TRUE(fs::is_empty(tmp / "dir.quillet"));

    // The file gets 0666 less the umask, like any document.
    const mode_t old_mask = ::umask(027);
    r = write_project_file(rich.project, tmp / "mode.quillet");
    ::umask(old_mask);
    ASSERT_TRUE(r);
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "mode.quillet").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ProjectFile, ManifestNameComesFromTheTarget) {
    TempDir tmp;
    Project p(48000);
    p.name = "Project name";
    // The name is the file name less ".quillet": std::filesystem keeps ".quillet" whole as a
    // dot-file stem, and a name that is not valid UTF-8 falls back to the project's own name.
    const std::pair<const char*, const char*> cases[] = {
        {"Song.quillet", "Song"},
        {".quillet", ".quillet"},
        {"a.b.quillet", "a.b"},
        {"noext", "noext"},
        {"bad\xff.quillet", "Project name"},
    };
    for (const auto& [file, name] : cases) {
        ASSERT_TRUE(write_project_file(p, tmp / file)) << file;
        auto loaded = read_project_file(tmp / file);
        ASSERT_TRUE(loaded) << file;
        EXPECT_EQ(loaded->name, name);
    }
}

TEST(ProjectFile, ReaderErrorTable) {
    TempDir tmp;
    // Sample files made while reading go to this folder, so the per-case file count below also
    // shows that a failed read removes them.
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    const std::string small = *encode_project_manifest(small_manifest());
    // The small manifest after one edit, encoded to text.
    auto with = [](auto edit) {
        ProjectManifest m = small_manifest();
        edit(m);
        return *encode_project_manifest(m);
    };
    struct Case {
        const char* what;
        std::string bytes;
        CoreErrorKind kind;
        std::string payload;  // exact, or a prefix when it ends with "..."
        // What the user is told, whatever the kind.
        CoreErrorCause cause = CoreErrorCause::Damaged;
    };
    const CoreErrorCause not_project = CoreErrorCause::NotProjectFile;
    // Each case gives raw file bytes, the error kind, its payload text, and what the user is told.
    const Case cases[] = {
        {"5 bytes", "QUILL", CoreErrorKind::Decode, "File không đúng định dạng Quillet (.quillet)",
         not_project},
        {"wrong magic", "QUILLET2" + std::string(8, '\0'), CoreErrorKind::Decode,
         "Header không hợp lệ — không phải file dự án Quillet", not_project},
        {"ends in the length", "QUILLET1\x01\x02\x03\x04", CoreErrorKind::Io,
         "unexpected end of file"},
        {"N = 0", project_file_bytes("", "", 0), CoreErrorKind::Decode,
         "Kích thước manifest dự án không hợp lệ (0 bytes)"},
        {"N = 2^26 + 1", project_file_bytes("", "", 67'108'865), CoreErrorKind::Decode,
         "Kích thước manifest dự án không hợp lệ (67108865 bytes)"},
        {"N = 2^26 is accepted, then the file ends", project_file_bytes("{}", "", 67'108'864),
         CoreErrorKind::Io, "unexpected end of file"},
        {"not JSON", project_file_bytes("{\"version\":1,"), CoreErrorKind::Decode,
         "Lỗi đọc metadata dự án: parse error at line 1, column 14..."},
        {"missing version", project_file_bytes(R"({"name":"x"})"), CoreErrorKind::Decode,
         "Lỗi đọc metadata dự án: missing field `version` in ProjectManifest at line 1..."},
        {"version 2", project_file_bytes(with([](auto& m) { m.version = 2; }), kSmallPayload),
         CoreErrorKind::Decode, "Phiên bản file .quillet v2 chưa được hỗ trợ",
         CoreErrorCause::NewerVersion},
        {"version 0", project_file_bytes(with([](auto& m) { m.version = 0; }), kSmallPayload),
         CoreErrorKind::Decode, "Phiên bản file .quillet v0 chưa được hỗ trợ"},
        {"byte_len", project_file_bytes(with([](auto& m) { m.assets[0].byte_len = 12; })),
         CoreErrorKind::Decode, "Asset 'a' có byte_len không khớp (12 != 16)"},
        {"byte_len that would wrap", project_file_bytes(with([](auto& m) {
             // 2^62 frames * 1 channel * 4 bytes is 2^64, which wraps to 0 in 64 bits; byte_len 0
             // would then seem to match, so the size must be caught as an overflow.
             m.assets[0].total_frames = std::uint64_t{1} << 62;
             m.assets[0].channels = 1;
             m.assets[0].byte_len = 0;
         })),
         CoreErrorKind::InvalidEdit, "Audio size overflow"},
        {"missing asset",
         project_file_bytes(with([](auto& m) { m.tracks[0].clips[0].asset_id = 8; }),
                            kSmallPayload),
         CoreErrorKind::Decode, "Thiếu dữ liệu media asset #8 cho clip 'c'"},
        {"cut inside the payload", project_file_bytes(small, kSmallPayload.substr(0, 15)),
         CoreErrorKind::Io, "unexpected end of file"},
        {"project rate beyond 768 kHz",
         project_file_bytes(with([](auto& m) { m.sample_rate = 768'001; }), kSmallPayload),
         CoreErrorKind::Decode, "Tần số lấy mẫu 768001 Hz vượt quá giới hạn 768000 Hz"},
        {"asset rate beyond 768 kHz",
         project_file_bytes(with([](auto& m) { m.assets[0].sample_rate = 4'000'000'000u; }),
                            kSmallPayload),
         CoreErrorKind::Decode, "Tần số lấy mẫu 4000000000 Hz vượt quá giới hạn 768000 Hz"},
    };
    // The same file is rewritten for each case.
    for (const Case& c : cases) {
        const fs::path file = tmp / "case.quillet";
        write_bytes(file, c.bytes);
        auto r = read_project_file(file);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().kind(), c.kind) << c.what << ": " << r.error().display();
        // A payload ending in "..." is a prefix, for parser texts whose tail varies.
        if (c.payload.ends_with("...")) {
            EXPECT_TRUE(r.error().payload().starts_with(c.payload.substr(0, c.payload.size() - 3)))
                << c.what << ": " << r.error().payload();
        } else {
            EXPECT_EQ(r.error().payload(), c.payload) << c.what;
        }
        EXPECT_EQ(r.error().cause(), c.cause) << c.what;
        // Whatever was made before the failure is gone again.
        EXPECT_EQ(count_files(tmp.path()), 1u) << c.what;
    }
    auto missing = read_project_file(tmp / "no such file");
    ASSERT_FALSE(missing);
    // A missing file gives the system error text and the Unreadable cause.
    EXPECT_EQ(missing.error().display(), "I/O error: No such file or directory");
    EXPECT_EQ(missing.error().cause(), CoreErrorCause::Unreadable);

    // The valid file, with junk after the last payload, loads.
    write_bytes(tmp / "ok.quillet", project_file_bytes(small, kSmallPayload + "junk"));
    auto ok = read_project_file(tmp / "ok.quillet");
    ASSERT_TRUE(ok) << ok.error().display();
    const auto samples = ok->tracks[0].clips[0].asset->samples();
    EXPECT_EQ(std::vector<float>(samples.begin(), samples.end()),
              (std::vector<float>{0.25f, -0.5f, 0.75f, -1.0f}));
}

// Damaged manifests must not carry raw file bytes, or megabytes of them, into
// the status line and the log.
TEST(ProjectFile, ReaderErrorsQuoteTheFileAsBoundedValidText) {
    TempDir tmp;
    // Sample files of reads go to the test folder.
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    const std::string small = *encode_project_manifest(small_manifest());
    std::vector<std::string> manifests = {
        // The parser stops at an invalid byte inside a string, and after one.
        R"({"version":1,"name":"ab)"
        "\xFF\xFE"
        R"(c"})",
        "{\"version\":1,\xC3\x28\"name\":\"x\"}",
        // A long string whose last bytes are invalid: the parser quotes all of it.
        R"({"version":1,"name":")" + std::string(100'000, 'x') + "\xE6\x97\"}",
        // A long view mode name, quoted by our own rule.
        std::string(R"({"version":1,"tracks":[{"view_mode":")") + std::string(50'000, 'V') +
            R"("}]})",
    };
    // Random byte flips of a valid manifest.
    std::mt19937 rng(22);
    for (int i = 0; i < 100; ++i) {
        std::string damaged = small;
        // Sets one random byte of the manifest to a value from 0x80 to 0xFF.
        damaged[rng() % damaged.size()] = static_cast<char>(0x80 | (rng() & 0x7F));
        manifests.push_back(std::move(damaged));
    }
    std::size_t failures = 0;
    for (const std::string& manifest : manifests) {
        const fs::path file = tmp / "damaged.quillet";
        write_bytes(file, project_file_bytes(manifest, kSmallPayload));
        auto r = read_project_file(file);
        // Inputs that still load are skipped; only error texts are checked.
        if (r)
            continue;
        ++failures;
        const std::string text = r.error().display();
        EXPECT_TRUE(quillet::base::is_valid_utf8(text)) << text;
        // Whatever the input, the message shown must be valid UTF-8 and at most 700 bytes.
        EXPECT_LE(text.size(), 700u) << text.substr(0, 200);
    }
    // At least 54 of the 104 inputs must fail, so the checks above cover many damaged files.
    EXPECT_GE(failures, 54u);
}

// Optional keys, unknown keys, the array form of records, type and range errors, and the parser's
// own text rules.
TEST(ProjectFile, ReaderDefaultsAndRecordRules) {
    const ordered_json full = as_json(small_manifest());

    // Optional keys left out take their defaults.
    ordered_json j = full;
    // With these keys left out the manifest must equal small_manifest, so its values for them are
    // the defaults.
    for (const char* key : {"master_fx", "loop_enabled", "loop_range", "auto_crossfade",
                            "snap_zero_crossing", "noise_profile", "markers"})
        j.erase(key);
    j["tracks"][0].erase("volume_automation");
    j["tracks"][0].erase("show_automation");
    j["tracks"][0]["fx"].erase("delay");
    j["tracks"][0]["fx"].erase("reverb");
    j["tracks"][0]["fx"].erase("au_plugins");
    auto m = parse_json(j);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(*m, small_manifest());

    j = full;
    // An empty master_fx object takes every default, and unknown keys are ignored at any depth.
    j["master_fx"] = ordered_json::object();
    j["master_fx"]["unknown"] = {{"deep", {1, 2, {{"x", nullptr}}}}};
    j["unknown_top"] = "ignored";
    j["tracks"][0]["fx"]["gate"]["extra"] = ordered_json::array();
    m = parse_json(j);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(*m, small_manifest());

    // A slot without state or revision.
    j = full;
    // A slot without state_plist_b64 and state_revision loads with no state and revision 0.
    j["tracks"][0]["fx"]["au_plugins"] = {{{"id", 5},
                                           {"component_type", 1},
                                           {"component_subtype", 2},
                                           {"component_manufacturer", 3},
                                           {"name", "n"},
                                           {"manufacturer_name", "m"},
                                           {"enabled", true}}};
    m = parse_json(j);
    ASSERT_TRUE(m) << m.error();
    ASSERT_EQ(m->tracks[0].fx.au_plugins.size(), 1u);
    EXPECT_FALSE(m->tracks[0].fx.au_plugins[0].state_plist_b64);
    EXPECT_EQ(m->tracks[0].fx.au_plugins[0].state_revision, 0u);

    // The whole manifest, and records inside it, as arrays of values.
    ordered_json arr = ordered_json::array();
    // The top-level values in key order; the 13th, at index 12, is "tracks".
    for (auto& [key, value] : full.items())
        arr.push_back(value);
    ASSERT_EQ(arr.size(), 13u);
    // A clip as an array of its fields in declared order reads the same as the object form.
    arr[12][0]["clips"][0] = ordered_json::array({2, "c", 7, 0, 0, 2, 0.0, 0, 0, false});
    m = parse_json(arr);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(*m, small_manifest());
    // Without the last element, tracks, the array form is refused.
    arr.erase(12);
    EXPECT_FALSE(parse_json(arr));

    // Mutations that must fail, and the words their error must hold.
    struct Bad {
        const char* what;
        void (*spoil)(ordered_json&);
        const char* error;
    };
    const Bad bad[] = {
        {"fx without gate", [](ordered_json& j) { j["tracks"][0]["fx"].erase("gate"); },
         "missing field `gate`"},
        {"compressor without knee",
         [](ordered_json& j) { j["tracks"][0]["fx"]["compressor"].erase("knee_db"); },
         "missing field `knee_db`"},
        {"limiter without auto_release",
         [](ordered_json& j) { j["master_fx"]["limiter"].erase("auto_release"); },
         "missing field `auto_release`"},
        {"null where no null is allowed", [](ordered_json& j) { j["master_gain_db"] = nullptr; },
         "invalid type: null, expected f32"},
        {"null delay", [](ordered_json& j) { j["tracks"][0]["fx"]["delay"] = nullptr; },
         "invalid type: null"},
        {"fraction in an integer", [](ordered_json& j) { j["sample_rate"] = 48000.0; },
         "invalid type: floating point, expected u32"},
        {"negative integer", [](ordered_json& j) { j["tracks"][0]["id"] = -1; },
         "invalid value: integer `-1`, expected u64"},
        {"u8 overflow", [](ordered_json& j) { j["tracks"][0]["color"][1] = 256; },
         "invalid value: integer `256`, expected u8"},
        {"u16 overflow", [](ordered_json& j) { j["assets"][0]["channels"] = 65536; },
         "expected u16"},
        {"two colour values", [](ordered_json& j) { j["tracks"][0]["color"].erase(2); },
         "missing field `b`"},
        {"four colour values", [](ordered_json& j) { j["tracks"][0]["color"].push_back(1); },
         "invalid length"},
        {"colour as an object",
         [](ordered_json& j) {
             j["tracks"][0]["color"] = {{"r", 1}};
         },
         "invalid type: map, expected color"},
        {"view mode name", [](ordered_json& j) { j["tracks"][0]["view_mode"] = "Bars"; },
         "unknown variant `Bars`"},
        {"view mode object with a value",
         [](ordered_json& j) {
             j["tracks"][0]["view_mode"] = {{"Split", 1}};
         },
         "invalid type"},
        {"loop range of one value", [](ordered_json& j) { j["loop_range"] = {5}; },
         "missing field `end`"},
        {"string for a bool", [](ordered_json& j) { j["loop_enabled"] = "true"; },
         "invalid type: string, expected a boolean"},
    };
    // Each mutation must fail with an error that holds the expected words and a position.
    for (const Bad& b : bad) {
        ordered_json spoiled = full;
        b.spoil(spoiled);
        auto r = parse_json(spoiled);
        ASSERT_FALSE(r) << b.what;
        EXPECT_NE(r.error().find(b.error), std::string::npos) << b.what << ": " << r.error();
        // serde-style errors end with the line and column where the parser stopped.
        EXPECT_NE(r.error().find(" at line 1 column "), std::string::npos) << r.error();
    }

    // Rules the DOM cannot express: duplicate keys (known or not), text after
    // the value, invalid UTF-8; white space around the value is fine.
    const std::string text = full.dump();
    const std::pair<std::string, const char*> texts[] = {
        {"{\"version\":1," + text.substr(1), "duplicate field `version`"},
        {"{\"x\":1,\"x\":2," + text.substr(1), "duplicate field `x`"},
        {text + " {}", "parse error"},
        {"{\"name\":\"\xC3\x28\"," + text.substr(1), "parse error"},
    };
    for (const auto& [input, error] : texts) {
        auto r = parse_project_manifest(input);
        ASSERT_FALSE(r) << input;
        EXPECT_NE(r.error().find(error), std::string::npos) << r.error();
    }
    // White space around the value is allowed.
    EXPECT_TRUE(parse_project_manifest(" \t\r\n" + text + "\n "));
    // Beyond even the double range the parser itself gives up, with a clear text.
    auto huge = parse_project_manifest(R"({"version":1e400})");
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().find("number overflow"), std::string::npos) << huge.error();
    auto multi_line = parse_project_manifest("{\n\"version\":1,\n\"name\":5}");
    ASSERT_FALSE(multi_line);
    // "name":5 is on the third line of the text, so the position counts newlines.
    EXPECT_NE(multi_line.error().find("at line 3 column"), std::string::npos) << multi_line.error();

    // Floats: integers accepted; the text is rounded once, straight to 32 bits;
    // beyond the float range the largest float of that sign.
    const std::pair<const char*, float> numbers[] = {
        {"7", 7.0f},       {"-7", -7.0f},        {"1.000000059604644776", 1.00000012f},
        {"1e39", FLT_MAX}, {"-1e300", -FLT_MAX}, {"1e-50", 0.0f},
    };
    for (const auto& [number, want] : numbers) {
        ordered_json k = full;
        const std::string input = k.dump();
        // 17 is the length of "\"master_gain_db\":"; the number replaces the text between the key
        // and ",\"master_fx\"".
        const std::string patched = input.substr(0, input.find("\"master_gain_db\":") + 17) +
                                    number + input.substr(input.find(",\"master_fx\""));
        auto r = parse_project_manifest(patched);
        ASSERT_TRUE(r) << number << ": " << r.error();
        EXPECT_EQ(r->master_gain_db, want) << number;
    }
}

TEST(ProjectFile, LoadedValuesAreNormalised) {
    TempDir tmp;
    ProjectManifest m = small_manifest();
    // A project and asset rate of 4000 Hz are read as 8000 Hz.
    m.sample_rate = 4000;
    m.assets[0].sample_rate = 4000;
    // A one-"zero"-channel asset of four frames: read as one channel.
    m.assets.push_back({9, "zero channels", 4000, 0, 4, 16});
    // A second entry for id 7 with one frame; its payload is the 0.5f at the end, and clips of id
    // 7 play it.
    m.assets.push_back({7, "replaces the first", 48000, 1, 1, 4});
    // Heights of 20 and 500 come back as 68 and 360.
    m.tracks[0].height = 20.0f;
    m.tracks[0].pan = 3.0f;
    // Fades longer than their clip (as cuts once left them) are cut to it.
    m.tracks[0].clips.insert(m.tracks[0].clips.begin(), {3, "later", 9, 50, 0, 4, 0, 10, 3, false});
    // Cut to the clip's two frames.
    m.tracks[0].clips[1].fade_out_frames = std::numeric_limits<std::uint64_t>::max();
    // Sorted by frame; the two points at frame 3 keep their file order.
    m.tracks[0].volume_automation = {{9, 1.0f}, {3, 2.0f}, {3, 3.0f}};
    SavedTrack tall = m.tracks[0];
    // An id of 2^40 pushes the object counter above it.
    tall.id = std::uint64_t{1} << 40;
    tall.height = 500.0f;
    tall.clips.clear();
    // Slot id 77 appears twice on this track and once more on the master bus.
    tall.fx.au_plugins = {slot(77, "first"), slot(77, "duplicate")};
    m.tracks.push_back(tall);
    m.master_fx.au_plugins = {slot(77, "on the master")};
    // Sorted by their second value, 10, 90, 90; the tie keeps file order, so "b" stays before "c".
    m.markers = {{5, 90, "b", 0}, {6, 10, "a", 0}, {4, 90, "c", 0}};
    // Payloads in manifest order: asset 7 (16 bytes), asset 9 (16 bytes), then the second asset 7
    // (4 bytes).
    const std::string payload = kSmallPayload + float_bytes({1, 2, 3, 4}) + float_bytes({0.5f});
    write_bytes(tmp / "n.quillet", project_file_bytes(*encode_project_manifest(m), payload));

    auto r = read_project_file(tmp / "n.quillet");
    ASSERT_TRUE(r) << r.error().display();
    const Project& p = *r;
    EXPECT_EQ(p.sample_rate, 8000u);
    const Track& t = p.tracks[0];
    EXPECT_EQ(t.height, 68.0f);
    EXPECT_EQ(t.pan, 3.0f);
    EXPECT_EQ(p.tracks[1].height, 360.0f);
    // Clips sorted by start; the id 7 entry given twice plays the later one.
    ASSERT_EQ(t.clips.size(), 2u);
    EXPECT_EQ(t.clips[0].name, "c");
    EXPECT_EQ(t.clips[0].asset->name(), "replaces the first");
    EXPECT_EQ(t.clips[0].asset->samples()[0], 0.5f);
    EXPECT_EQ(t.clips[1].asset->channels(), 1u);
    EXPECT_EQ(t.clips[1].asset->frames(), 4u);
    EXPECT_EQ(t.clips[1].asset->sample_rate(), 8000u);
    EXPECT_EQ(t.clips[1].fade_in_frames, 4u);
    EXPECT_EQ(t.clips[1].fade_out_frames, 3u);
    EXPECT_EQ(t.clips[0].fade_in_frames, 0u);
    EXPECT_EQ(t.clips[0].fade_out_frames, 2u);
    EXPECT_EQ(t.volume_automation, (std::vector<AutomationPoint>{{3, 2.0f}, {3, 3.0f}, {9, 1.0f}}));
    EXPECT_EQ(p.markers[0].name, "a");
    EXPECT_EQ(p.markers[1].name, "b");
    EXPECT_EQ(p.markers[2].name, "c");

    // The counter is above the largest id; slot ids are unique again, the first
    // one keeping its id.
    const std::uint64_t next = next_object_id();
    EXPECT_GT(next, std::uint64_t{1} << 40);
    const auto& slots = p.tracks[1].fx.au_plugins;
    EXPECT_EQ(slots[0].id, 77u);
    EXPECT_NE(slots[1].id, 77u);
    EXPECT_NE(p.master_fx.au_plugins[0].id, 77u);
    EXPECT_NE(p.master_fx.au_plugins[0].id, slots[1].id);
    EXPECT_GT(slots[1].id, std::uint64_t{1} << 40);
    EXPECT_LT(slots[1].id, next);

    // Loading a file of low ids leaves the counter alone.
    write_bytes(tmp / "small.quillet",
                project_file_bytes(*encode_project_manifest(small_manifest()), kSmallPayload));
    ASSERT_TRUE(read_project_file(tmp / "small.quillet"));
    // Only the call above took an id since `next`; loading ids this small must not raise the
    // counter.
    EXPECT_EQ(next_object_id(), next + 1);
}

TEST(ProjectFile, ConcurrentSavesLeaveOneWholeFile) {
    TempDir tmp;
    RichProject a;
    Project b(48000);
    b.tracks.push_back(Track::create("B", 0));
    b.tracks.edit(0).clips.push_back(RichProject::clip(1, "b", pattern_asset("b", 200'000, 2, 9), 0,
                                                       0, 200'000, 0, 0, 0, false));
    const fs::path target = tmp / "race.quillet";
    for (int round = 0; round < 4; ++round) {
        // Two threads save different projects to one target at once; the result must be one of
        // them, whole.
        std::thread ta([&] { EXPECT_TRUE(write_project_file(a.project, target)); });
        std::thread tb([&] { EXPECT_TRUE(write_project_file(b, target)); });
        ta.join();
        tb.join();
        auto loaded = read_project_file(target);
        ASSERT_TRUE(loaded) << loaded.error().display();
        // The one-track project is b, the two-track one is the rich project.
        if (loaded->tracks.size() == 1)
            EXPECT_TRUE(has_pattern(*loaded->tracks[0].clips[0].asset, 9));
        else
            expect_same_tracks(*loaded, a.project);
        // Neither save may leave its temporary file behind.
        EXPECT_EQ(count_files(tmp.path()), 1u);
    }
}

// Run by KilledSavesLeaveThePreviousFileLoadable in a child process: saves two
// projects over one target in turn until it is killed.
TEST(ProjectFile, SaverChild) {
    // Without this variable, set by start_saver_child, the test does nothing.
    const char* target = std::getenv("QUILLET_TEST_SAVE_TARGET");
    if (target == nullptr)
        GTEST_SKIP() << "runs only as the child of the killed-save test";
    // Two large projects with distinct seeds and sizes, so a torn file could not pass as either.
    Project projects[2] = {Project(48000), Project(48000)};
    for (std::uint32_t k = 0; k < 2; ++k) {
        Project& p = projects[k];
        p.tracks.push_back(Track::create(k == 0 ? "A" : "B", 0));
        const std::uint64_t frames = k == 0 ? 1'500'000 : 1'000'000;
        p.tracks.edit(0).clips.push_back(RichProject::clip(
            1, "c", pattern_asset("c", frames, 2, 100 + k), 0, 0, frames, 0, 0, 0, false));
    }
    for (std::uint64_t round = 0;; ++round) {
        // Alternates between the two projects forever; only SIGKILL ends the loop.
        ASSERT_TRUE(write_project_file(projects[round % 2], target));
        // After the second save a whole file is on disk; "ready" tells the parent it may kill.
        if (round == 1) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

// A saver child as KilledSavesLeaveThePreviousFileLoadable starts it: saving
// over `target` in a loop, its sample files in `samples`, two saves done.
pid_t start_saver_child(const fs::path& target, const fs::path& samples) {
    int out[2];
    // A pipe the child's stdout writes into, so the parent can wait for "ready".
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env_text;
    // The parent's environment without TMPDIR, which is set to `samples` below along with the save
    // target.
    for (char** e = environ; *e != nullptr; ++e) {
        if (!std::string_view(*e).starts_with("TMPDIR="))
            env_text.emplace_back(*e);
    }
    env_text.push_back("QUILLET_TEST_SAVE_TARGET=" + target.string());
    env_text.push_back("TMPDIR=" + samples.string());
    std::vector<char*> envp;
    for (std::string& s : env_text)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    // The test binary itself, run with a filter that selects only SaverChild.
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ProjectFile.SaverChild";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string seen;
    char buf[256];
    // Reads until "ready" shows up or the pipe ends or fails.
    while (spawned == 0 && seen.find("ready") == std::string::npos) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // -1 if the spawn failed; the caller asserts a positive pid.
    if (spawned != 0)
        return -1;
    EXPECT_NE(seen.find("ready"), std::string::npos) << seen;
    return pid;
}

// The temporary files of saves of `target` ("<stem>.<tag>.quillet.tmp").
std::vector<std::string> save_temp_files(const fs::path& target) {
    // Names in the target's folder that start with the stem and a dot and end in ".quillet.tmp".
    std::vector<std::string> names;
    const std::string stem = target.stem().string() + ".";
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(stem) && name.ends_with(".quillet.tmp"))
            names.push_back(name);
    }
    return names;
}

TEST(ProjectFile, KilledSavesLeaveThePreviousFileLoadable) {
    TempDir tmp;
    const fs::path target = tmp / "killed.quillet";
    const fs::path samples = tmp / "samples";
    fs::create_directory(samples);
    std::mt19937 rng(12345);
    // Six children, each killed after a random wait of up to 60 ms past its second save.
    for (int kill = 0; kill < 6; ++kill) {
        const pid_t pid = start_saver_child(target, samples);
        ASSERT_GT(pid, 0);
        // Two whole saves are done; kill it somewhere in a later one.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 60'000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The child must have died from the signal, not exited on a failed save.
        ASSERT_TRUE(WIFSIGNALED(status));

        // Whenever the kill came, the target must hold one of the two projects, whole.
        auto loaded = read_project_file(target);
        ASSERT_TRUE(loaded) << "kill " << kill << ": " << loaded.error().display();
        const Track& t = loaded->tracks[0];
        const bool is_a = t.name == "A";
        EXPECT_TRUE(has_pattern(*t.clips[0].asset, is_a ? 100 : 101));
        EXPECT_EQ(t.clips[0].asset->frames(), is_a ? 1'500'000u : 1'000'000u);
    }

    // A save of another process that is still at work: its temporary file is
    // never touched, so all its saves go on succeeding.
    const pid_t live = start_saver_child(target, samples);
    ASSERT_GT(live, 0);
    // The live child's pid and start time from /proc; a temporary file named with this stamp
    // belongs to a save still in progress.
    const ProcessStamp live_stamp{
        live,
        *start_ticks_from_stat(read_bytes(fs::path("/proc") / std::to_string(live) / "stat"))};
    // A temporary file the saves here must treat as the live child's.
    const fs::path live_temp = tmp / ("killed." + stamp_text(live_stamp) + "-abcdef.quillet.tmp");
    write_bytes(live_temp, "a save in progress");

    // One normal save here removes what the killed saves left, and nothing else.
    const std::size_t left_by_kills = save_temp_files(target).size();
    // Three normal saves, which clear the temporary files of the killed children.
    for (int i = 0; i < 3; ++i) {
        ScopedEnv env("TMPDIR", samples.string());
        Project p(48000);
        ASSERT_TRUE(write_project_file(p, target));
    }
    int status = 0;
    // WNOHANG returns 0 while the child runs; a failed save in the child would have ended it.
    EXPECT_EQ(::waitpid(live, &status, WNOHANG), 0) << "the concurrent saver failed";
    EXPECT_TRUE(fs::exists(live_temp));
    // Every temporary file left must carry the live child's stamp.
    for (const std::string& name : save_temp_files(target)) {
        EXPECT_TRUE(name.starts_with("killed." + stamp_text(live_stamp) + "-"))
            << name << " left by an ended save (" << left_by_kills << " before)";
    }
    ::kill(live, SIGKILL);
    ::waitpid(live, &status, 0);

    // The killed runs' sample files go at the next start-up; none of ours do.
    // (Their locks go a moment after the last kill.)
    for (const auto& entry : fs::directory_iterator(samples)) {
        // Waits up to 30 seconds per sample file until no other process holds its lock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (quillet::testing::locked_by_another(entry.path()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ScopedEnv env("TMPDIR", samples.string());
    // Held open across the cleanup: it belongs to a running program and must stay.
    auto own = TempFile::create();
    ASSERT_TRUE(own);
    remove_ended_programs_sample_files();
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(samples))
        kept.push_back(entry.path());
    // Only our own file is left; every file of the ended children was removed.
    EXPECT_EQ(kept, std::vector<fs::path>{own->path()});
}
