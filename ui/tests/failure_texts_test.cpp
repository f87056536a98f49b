// What the status line says when the core or the audio engine fails: every kind
// of failure in each interface language, with the detail the user needs kept,
// and never the core's own (English or Vietnamese) words; and the failures of
// noise-profile capture and plug-in renders as the program shows them.
#include <gtest/gtest.h>

#include <set>

#include "app_fixture.hpp"
#include "job_fixtures.hpp"
#include "project_fixtures.hpp"
#include "quillet/core/core_error.hpp"
#include "quillet/engine/engine_error.hpp"
#include "quillet/testing/full_file_system.hpp"
#include "quillet/testing/tools.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/fx_panel/fx_panel_actions.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/jobs/job_texts.hpp"
#include "quillet/ui/text/engine_error_text.hpp"

namespace quillet::ui {
namespace {

using core::CoreError;
using core::CoreErrorCause;
using engine::EngineError;

// Letters only Vietnamese uses among the five: a Vietnamese core text that
// leaks into another language shows them.
bool has_vietnamese_letters(std::string_view text) {
    for (std::string_view letter : {"ư", "ơ", "đ", "ạ", "ả", "ế", "ệ", "ị", "ọ", "ộ", "ớ", "ụ",
                                    "ủ", "ữ", "ấ", "ầ", "ẫ", "ặ", "ẽ", "ỗ", "ờ", "ợ", "ừ"}) {
        if (text.find(letter) != std::string_view::npos)
            return true;
    }
    return false;
}

// The core's own English words, which belong in the log (its Vietnamese ones
// show by their letters).
constexpr std::string_view kCoreWords[] = {
    "I/O error",          "Audio decode error", "Audio encode error",
    "contains no frames", "Invalid edit",       "Serialization error",
    "Core error",         "Audio stream error", "Audio Unit",
};

struct CoreCase {
    CoreError error;
    // A detail the text must keep ("" for none).
    std::string detail;
};

std::vector<CoreCase> every_core_error() {
    std::vector<CoreCase> cases = {
        // By kind alone, when no cause says more.
        {CoreError::io_text("temporary file was replaced"), ""},
        {CoreError::io_errno(ENOTDIR), ""},
        {CoreError::decode("malformed stream: the audio has no sample rate"), ""},
        {CoreError::encode("more frames than the WAV header announces"), ""},
        {CoreError::no_frames().with_cause(CoreErrorCause::Unspecified), ""},
        {CoreError::invalid_edit("Audio size overflow"), ""},
        {CoreError::serialization("expected value at line 1 column 1"), ""},
        // Causes found from the system's error.
        {CoreError::io_errno(ENOSPC), ""},
        {CoreError::io_errno(EACCES), ""},
        {CoreError::io_errno(ENOMEM), ""},
        {CoreError::no_frames(), ""},
        // The causes the core names, with their details.
        {CoreError::encode("FFmpeg AAC encode thất bại: x")
             .with_cause(CoreErrorCause::EncoderFailed, "FFmpeg AAC"),
         "FFmpeg AAC"},
        {CoreError::encode("Không thể gọi FFmpeg AAC: x")
             .with_cause(CoreErrorCause::EncoderMissing, "FFmpeg AAC"),
         "FFmpeg AAC"},
        {CoreError::encode("AAC chỉ hỗ trợ tần số lấy mẫu tới 96000 Hz, dự án đang ở 192000 Hz")
             .with_cause(CoreErrorCause::AacRateTooHigh, "192000"),
         "192000"},
    };
    // Every other cause, whatever its kind.
    for (int c = static_cast<int>(CoreErrorCause::NotProjectFile);
         c <= static_cast<int>(CoreErrorCause::AacRateTooHigh); ++c) {
        const auto cause = static_cast<CoreErrorCause>(c);
        if (cause == CoreErrorCause::EncoderFailed || cause == CoreErrorCause::EncoderMissing ||
            cause == CoreErrorCause::AacRateTooHigh)
            continue;
        cases.push_back(
            {CoreError::invalid_edit("Hãy bôi đen một vùng nhiễu trước!").with_cause(cause), ""});
    }
    return cases;
}

TEST(FailureTexts, EveryCoreErrorReadsInTheInterfaceLanguage) {
    const std::vector<CoreCase> cases = every_core_error();
    // Each cause has words of its own, not its kind's.
    std::set<std::string> english;
    for (const CoreCase& c : cases) {
        std::set<std::string> forms;
        for (Language l : kAllLanguages) {
            const std::string text = core_error_text(l, c.error);
            SCOPED_TRACE(c.error.display() + " in language " + std::to_string(static_cast<int>(l)) +
                         ": " + text);
            EXPECT_FALSE(text.empty());
            forms.insert(text);
            if (l != Language::Vietnamese) {
                EXPECT_FALSE(has_vietnamese_letters(text));
            }
            for (std::string_view words : kCoreWords)
                EXPECT_EQ(text.find(words), std::string::npos) << words;
            if (!c.detail.empty()) {
                EXPECT_NE(text.find(c.detail), std::string::npos);
            }
            // A file's failure names the file in every language.
            EXPECT_NE(file_failure_text(l, "/music/Take 1.wav", c.error).find("Take 1.wav"),
                      std::string::npos);
        }
        EXPECT_EQ(forms.size(), 5u) << c.error.display();
        if (c.error.cause() != CoreErrorCause::Unspecified)
            english.insert(core_error_text(Language::English, c.error));
    }
    EXPECT_EQ(english.size(), static_cast<std::size_t>(CoreErrorCause::AacRateTooHigh))
        << "two causes share their words";

    EXPECT_EQ(core_error_text(Language::English,
                              CoreError::invalid_edit("Hãy bôi đen một vùng nhiễu trước!")
                                  .with_cause(CoreErrorCause::NoNoiseSelection)),
              "Select a stretch of noise first!");
    EXPECT_EQ(core_error_text(Language::Japanese, CoreError::io_errno(ENOSPC)),
              "ディスクの空き容量がありません");
    EXPECT_EQ(core_error_text(Language::Chinese, CoreError::invalid_edit("Audio size overflow")),
              "无法执行编辑");
}

// An error of the temporary folder is no fault of the file being opened or
// imported: in every language it names that folder, whole, and not the file,
// with the words of its cause.
TEST(FailureTexts, AnErrorOfTheTemporaryFolderNamesThatFolder) {
    const std::filesystem::path folder = "/run/user/1000/scratch";
    const CoreError errors[] = {CoreError::io_errno(ENOENT).of_folder(folder),
                                CoreError::io_errno(ENOSPC).of_folder(folder)};
    for (const CoreError& error : errors) {
        for (Language l : kAllLanguages) {
            const std::string text = file_failure_text(l, "/music/Song.quillet", error);
            SCOPED_TRACE(text);
            EXPECT_NE(text.find(folder.string()), std::string::npos);
            EXPECT_EQ(text.find("Song.quillet"), std::string::npos);
            EXPECT_NE(text.find(core_error_text(l, error)), std::string::npos);
        }
    }
}

// A temporary folder on a full disk, whose files can be made but not written:
// importing a WAV file and opening a project fail, and the status line names
// that folder, whole, and not the file being read, in every language.
TEST(FailureTexts, AFullTemporaryFolderIsNamedOnTheStatusLine) {
    QUILLET_TEST_IN_OWN_MOUNT_NAMESPACE();
    if (!quillet::testing::have_tool("sox"))
        GTEST_SKIP() << "needs sox";
    quillet::testing::TempDir dir;
    const std::filesystem::path wav = dir / "imp.wav";
    ASSERT_EQ(quillet::testing::run_tool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16",
                                          wav.string(), "synth", "1", "sine", "440", "vol", "0.5"}),
              0);
    const std::filesystem::path project = dir / "E.quillet";
    {
        testing::JobFixture f;
        f.app->project.add_track_with_asset(testing::sine_asset("a", 0.5, 48000), 0);
        save_project_to(*f.app, project);
        ASSERT_TRUE(f.settle());
        ASSERT_FALSE(f.app->status.is_error) << f.app->status.text;
    }
    quillet::testing::FullFileSystem full;
    ASSERT_TRUE(full.mounted());
    full.fill();
    const std::string folder = full.path().string();
    for (Language l : kAllLanguages) {
        testing::JobFixture f(std::string(language_code(l)).c_str());
        App& app = *f.app;
        ASSERT_EQ(app.language, l);
        quillet::testing::ScopedEnv full_temp("TMPDIR", folder);
        const std::string disk_full = core_error_text(l, CoreError::io_errno(ENOSPC));

        import_audio_files(app, std::vector<std::filesystem::path>{wav});
        ASSERT_TRUE(f.settle());
        EXPECT_EQ(app.status.text,
                  texts::kImportError.format(l, texts::kFileFailure.format(l, folder, disk_full)));
        EXPECT_EQ(app.status.text.find("imp.wav"), std::string::npos) << app.status.text;
        EXPECT_TRUE(app.project.tracks.empty());

        open_project_file(app, project);
        ASSERT_TRUE(f.settle());
        EXPECT_EQ(app.status.text, texts::kOpenProjectError.format(
                                       l, texts::kFileFailure.format(l, folder, disk_full)));
        EXPECT_EQ(app.status.text.find("E.quillet"), std::string::npos) << app.status.text;
        if (l == Language::English) {
            EXPECT_EQ(app.status.text, "Open project error: '" + folder + "': the disk is full");
        }
    }
}

TEST(FailureTexts, EveryEngineErrorReadsInTheInterfaceLanguage) {
    struct Case {
        EngineError error;
        std::string detail;
    };
    const Case cases[] = {
        {EngineError::no_output_device(), "PulseAudio"},
        {EngineError::no_input_device(), "PulseAudio"},
        {EngineError::stream("Connection refused"), ""},
        {EngineError::stream("Connection refused", "USB Mic"), "USB Mic"},
        {EngineError::input_device_lost("USB Mic",
                                        "The device \"USB Mic\" was removed or stopped the stream"),
         "USB Mic"},
        {EngineError::input_frames_lost(4096), "4096"},
        {EngineError::core(CoreError::io_errno(ENOSPC)), ""},
        {EngineError::core(CoreError::io_text("unexpected end of file")), ""},
    };
    std::set<std::string> english;
    for (const Case& c : cases) {
        std::set<std::string> forms;
        for (Language l : kAllLanguages) {
            const std::string text = engine_error_text(l, c.error);
            SCOPED_TRACE(c.error.display() + ": " + text);
            forms.insert(text);
            if (l != Language::Vietnamese) {
                EXPECT_FALSE(has_vietnamese_letters(text));
            }
            for (std::string_view words : kCoreWords)
                EXPECT_EQ(text.find(words), std::string::npos) << words;
            EXPECT_EQ(text.find("removed or stopped the stream"), std::string::npos);
            if (!c.detail.empty()) {
                EXPECT_NE(text.find(c.detail), std::string::npos);
            }
        }
        EXPECT_EQ(forms.size(), 5u) << c.error.display();
        english.insert(engine_error_text(Language::English, c.error));
    }
    EXPECT_EQ(english.size(), std::size(cases));
    EXPECT_EQ(engine_error_text(Language::English, cases[4].error),
              "the input device 'USB Mic' was removed or stopped");
    EXPECT_EQ(engine_error_text(Language::Korean, cases[6].error), "디스크가 가득 찼습니다");
}

// The capture command, the FX panel's Capture button and its Render button on
// a program with an English (then Japanese) interface.
TEST(FailureTexts, CaptureAndRenderFailuresOnTheStatusLine) {
    testing::AppFixture f("en");
    App& app = *f.app;
    ASSERT_EQ(app.language, Language::English);
    const std::uint64_t track = testing::add_clip_track(app.project, 0, 48000, "Vocals");
    app.timeline_view.selected_track = track;

    run_command(app, *f.gui, Command{CommandKind::CaptureNoiseProfile, 0});
    EXPECT_EQ(app.status.text, "Select a stretch of noise first!");
    EXPECT_TRUE(app.status.is_error);

    // 10 ms: too short.
    app.project.selection = core::Selection{std::nullopt, 0, 480};
    carry_out_fx_request(app, FxPanelRequest::of(FxPanelRequest::Kind::CaptureNoiseProfile),
                         app.language);
    EXPECT_EQ(app.status.text, "The selection is too short (at least about 25 ms is needed)");
    EXPECT_TRUE(app.status.is_error);
    EXPECT_FALSE(app.project.noise_profile);

    FxPanelRequest render = FxPanelRequest::of(FxPanelRequest::Kind::RenderThroughAudioUnits);
    render.id = track;
    carry_out_fx_request(app, render, app.language);
    EXPECT_EQ(app.status.text, "Render LV2: The track has no enabled LV2 plug-in to render.");
    EXPECT_TRUE(app.status.is_error);

    app.language = Language::Japanese;
    app.project.selection.reset();
    run_command(app, *f.gui, Command{CommandKind::CaptureNoiseProfile, 0});
    EXPECT_EQ(app.status.text, "先にノイズの範囲を選択してください!");
}

}  // namespace
}  // namespace quillet::ui
