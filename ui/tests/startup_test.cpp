/*
 * Checks how the program settles its first screen and preferences at start. decide_startup is
 * tested as a pure function of the stored files, the command line and the system language.
 * App::create then runs in a headless window, with the environment pointed at an empty config
 * directory, an unreachable sound server and a Korean locale. It runs again after a saved language
 * and theme are written there. Both runs also check which font faces the chosen language loads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quillet/gui/gui.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/app.hpp"

using namespace quillet::ui;
namespace gui = quillet::gui;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;

namespace {

// Files as a later run would find them: the data directory is known, and `language` holds the raw
// text of the saved language file, or nothing when there is no file.
StartupFiles files_with(std::optional<std::string> language, bool tour_seen = false) {
    StartupFiles f;
    f.data_dir_known = true;
    f.language = std::move(language);
    f.tour_seen = tour_seen;
    return f;
}

}  // namespace

TEST(Startup, FirstScreenDecisions) {
    struct Case {
        const char* name;
        StartupFiles files;
        std::vector<std::string> args;
        std::optional<Language> system;
        Language language;
        bool first_run;
        bool quick_setup;
        bool tour;
    };
    // A data directory that cannot be found counts as a first run, even though the tour is marked
    // as seen.
    StartupFiles no_dir;
    no_dir.data_dir_known = false;
    no_dir.tour_seen = true;
    // Without a usable language file, the table expects a first run with the quick setup, in the
    // system language or else Vietnamese. A locale tag such as en_US.UTF-8 reads as English.
    // --tour starts the tour whether or not it was seen, and replaces the quick setup on a first
    // run and beside --choose-language. --onboarding and --choose-language bring back the quick
    // setup on a later run.
    const Case cases[] = {
        {"first run, French system",
         files_with(std::nullopt),
         {"quillet"},
         std::nullopt,
         Language::Vietnamese,
         true,
         true,
         false},
        {"first run, Korean system",
         files_with(std::nullopt),
         {"quillet"},
         Language::Korean,
         Language::Korean,
         true,
         true,
         false},
        {"en_US tag, tour not seen",
         files_with("en_US.UTF-8"),
         {"quillet"},
         std::nullopt,
         Language::English,
         false,
         false,
         true},
        {"tour seen",
         files_with("ja", true),
         {"quillet"},
         std::nullopt,
         Language::Japanese,
         false,
         false,
         false},
        {"--tour with --choose-language",
         files_with("en", true),
         {"quillet", "--choose-language", "--tour"},
         std::nullopt,
         Language::English,
         false,
         false,
         true},
        {"--onboarding",
         files_with("en", true),
         {"quillet", "--onboarding"},
         std::nullopt,
         Language::English,
         false,
         true,
         false},
        {"--choose-language",
         files_with("vi"),
         {"quillet", "--choose-language"},
         std::nullopt,
         Language::Vietnamese,
         false,
         true,
         false},
        {"invalid language file",
         files_with("français", true),
         {"quillet"},
         Language::Chinese,
         Language::Chinese,
         true,
         true,
         false},
        {"--tour on a first run",
         files_with(std::nullopt),
         {"quillet", "--tour"},
         std::nullopt,
         Language::Vietnamese,
         true,
         false,
         true},
        {"no data directory",
         no_dir,
         {"quillet"},
         std::nullopt,
         Language::Vietnamese,
         true,
         true,
         false},
        {"flags only match exactly",
         files_with("en", true),
         {"quillet", "--tours", "-onboarding"},
         std::nullopt,
         Language::English,
         false,
         false,
         false},
    };
    for (const auto& c : cases) {
        const StartupChoices d = decide_startup(c.files, c.args, c.system);
        EXPECT_EQ(d.language, c.language) << c.name;
        EXPECT_EQ(d.first_run, c.first_run) << c.name;
        EXPECT_EQ(d.show_quick_setup, c.quick_setup) << c.name;
        EXPECT_EQ(d.start_tour, c.tour) << c.name;
        // The quick setup shows every language, so it needs every font.
        EXPECT_EQ(d.font_language.has_value(), !c.quick_setup) << c.name;
    }
}

TEST(Startup, PreferenceFallbacks) {
    StartupFiles f = files_with("en", true);
    // Theme and keymap names are trimmed and matched ignoring case, and a keymap no preset knows
    // falls back to the program's own preset. An output name that is blank after trimming means no
    // saved output.
    f.theme = " Dark\n";
    f.keymap = "Logic";
    f.audio_output = "  \n";
    StartupChoices d = decide_startup(f, {"quillet"}, std::nullopt);
    EXPECT_TRUE(d.dark);
    EXPECT_EQ(d.keymap, KeymapPreset::Quillet);
    EXPECT_FALSE(d.saved_output);

    // A theme must match as a whole word, so darkmode is not dark; @default also means no saved
    // output.
    f.theme = "darkmode";
    f.keymap = "audacity\n";
    f.audio_output = "@default";
    d = decide_startup(f, {"quillet"}, std::nullopt);
    EXPECT_FALSE(d.dark);
    EXPECT_EQ(d.keymap, KeymapPreset::Audacity);
    EXPECT_FALSE(d.saved_output);

    f.audio_output = " Quillet Test Out \n";
    d = decide_startup(f, {"quillet"}, std::nullopt);
    EXPECT_EQ(d.saved_output, "Quillet Test Out");
    EXPECT_TRUE(d.files.empty());

    // Files the desktop passes, among the options; never the program itself.
    d = decide_startup(f, {"/opt/quillet/bin/quillet", "--tour", "/music/a.wav", "", "b.quillet"},
                       std::nullopt);
    EXPECT_EQ(d.files, (std::vector<std::string>{"/music/a.wav", "b.quillet"}));
    EXPECT_TRUE(d.start_tour);
}

TEST(Startup, ApplicationRecordOnAMachineWithoutOutputDevice) {
    TempDir tmp;
    // The sound server address cannot exist, so no output opens, and the config home is empty, so
    // this is a first run. Every language variable is unset except LANG, so the system language
    // comes from ko_KR.UTF-8.
    ScopedEnv no_sound_server("PULSE_SERVER", "unix:/nonexistent/quillet-no-server");
    ScopedEnv xdg("XDG_CONFIG_HOME", tmp.path().string());
    ScopedEnv language("LANGUAGE", std::nullopt);
    ScopedEnv lc_all("LC_ALL", std::nullopt);
    ScopedEnv lc_messages("LC_MESSAGES", std::nullopt);
    ScopedEnv lang("LANG", "ko_KR.UTF-8");
    auto gui = gui::Gui::create_headless({1400, 860});

    // First run: the quick setup opens in the system's language, with every font.
    const auto started = Clock::now();
    auto app = App::create(*gui, started, {"quillet"});
    EXPECT_EQ(app->language, Language::Korean);
    ASSERT_TRUE(app->pending_modal);
    const auto* setup = std::get_if<QuickSetupModal>(&*app->pending_modal);
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->first_run);
    EXPECT_TRUE(setup->follow_tour);
    EXPECT_EQ(setup->chosen_language, Language::Korean);
    EXPECT_EQ(setup->detected_language, Language::Korean);
    EXPECT_EQ(setup->step, 0);
    EXPECT_FALSE(app->tour);
    EXPECT_GE(gui->fonts().proportional.size(), 4u);  // Latin and three East Asian faces

    // No engine started, yet the app keeps following the default device. The failure shows as a
    // status line in the interface's language that is not flagged as an error.
    EXPECT_FALSE(app->audio.engine);
    EXPECT_TRUE(app->audio.follow_default);
    // In the interface's language, as every failure is.
    EXPECT_EQ(app->status.text, "PulseAudio: 사용 가능한 PulseAudio 출력 장치가 없습니다");
    EXPECT_FALSE(app->status.is_error);
    // Defaults of a fresh project and of the FX panel's sections.
    EXPECT_EQ(app->project.sample_rate, 48000u);
    EXPECT_EQ(app->project.revision, 1u);
    EXPECT_FALSE(app->project.dirty);
    EXPECT_EQ(app->project.name, "Untitled Project");
    EXPECT_GT(app->ram_mib, 1.0);
    EXPECT_GT(app->startup_ms, 0.0);
    EXPECT_TRUE(app->inspector_shown);
    EXPECT_TRUE(app->fx_open(FxSection::ParametricEq));
    EXPECT_TRUE(app->fx_open(FxSection::TruePeakLimiter));
    EXPECT_FALSE(app->fx_open(FxSection::Compressor));
    EXPECT_EQ(app->spectrogram_settings.fft_size, 1024u);

    // Later start with English saved: only the Latin faces.
    std::filesystem::create_directories(tmp / "quillet");
    std::ofstream(tmp / "quillet" / "language.txt") << "en";
    std::ofstream(tmp / "quillet" / "theme.txt") << "dark";
    auto gui2 = gui::Gui::create_headless({1400, 860});
    auto again = App::create(*gui2, Clock::now(), {"quillet"});
    EXPECT_EQ(again->language, Language::English);
    EXPECT_FALSE(again->pending_modal);
    EXPECT_EQ(again->theme, Theme::Dark);
    EXPECT_TRUE(again->palette.is_dark);
    EXPECT_TRUE(gui2->style().dark);
    // No East Asian face: the Latin face and at most a face for symbols it lacks.
    for (const gui::FontSource& source : gui2->fonts().proportional)
        EXPECT_FALSE(source.dense_script);
    EXPECT_LE(gui2->fonts().proportional.size(), 2u);
}
