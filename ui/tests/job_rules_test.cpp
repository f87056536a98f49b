// The plain rules of the file operations and their jobs: export file names,
// display names of saved projects, the longest export, format labels, and the
// desktop dialog's command line.
#include <gtest/gtest.h>

#include "quillet/ui/jobs/background_jobs.hpp"
#include "quillet/ui/dialogs/file_dialog.hpp"
#include "quillet/ui/app/file_operations.hpp"

using namespace quillet::ui;
using quillet::core::ExportFormat;
namespace fs = std::filesystem;

TEST(ExportNames, CleanedNamesAndNumbers) {
    struct Case {
        std::string name;
        const char* fallback;
        std::string cleaned;
    };
    const Case cases[] = {
        // Slash and colon replaced, the inner space kept, the outer ones trimmed.
        {"  Vox/Lead: 2 ", "Track", "Vox_Lead_ 2"},
        {"***", "Track", "___"},
        {"   ", "Track", "Track"},
        {"", "Segment", "Segment"},
        {"Kick-In_01", "Track", "Kick-In_01"},
        // Letters and digits of any script stay.
        {"Giọng hát chính", "Track", "Giọng hát chính"},
        {"ボーカル２", "Track", "ボーカル２"},
        {"베이스", "Track", "베이스"},
        // A decomposed accent keeps its mark.
        {"Cafe\xCC\x81", "Track", "Cafe\xCC\x81"},
        // White space other than the plain space, dots and path tricks go.
        {"a\tb", "Track", "a_b"},
        {"..", "Track", "__"},
        {"../../etc/passwd", "Track", "______etc_passwd"},
        {"\xE3\x80\x80x", "Track", "_x"},
        // A broken byte cannot stay.
        {"a\xFF"
         "b",
         "Track", "a_b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clean_export_name(c.name, c.fallback), c.cleaned) << c.name;

    EXPECT_EQ(numbered_export_file_name(1, "Drums", "Track", "wav"), "01_Drums.wav");
    EXPECT_EQ(numbered_export_file_name(3, " ", "Track", "flac"), "03_Track.flac");
    EXPECT_EQ(numbered_export_file_name(123, "Outro", "Segment", "m4a"), "123_Outro.m4a");
}

TEST(ExportNames, FileNamesOfPaths) {
    EXPECT_EQ(utf8_file_name("/tmp/mix.wav"), "mix.wav");
    EXPECT_EQ(utf8_file_name("/tmp/out/"), std::nullopt);
    EXPECT_EQ(utf8_file_name("/tmp/.."), std::nullopt);
    EXPECT_EQ(utf8_file_name("/tmp/\xFF.wav"), std::nullopt);

    EXPECT_EQ(saved_display_name("/p/Song.quillet", "Old"), "Song");
    EXPECT_EQ(saved_display_name("/p/Song.v2.quillet", "Old"), "Song.v2");
    EXPECT_EQ(saved_display_name("/p/Song", "Old"), "Song");
    EXPECT_EQ(saved_display_name("/p/.quillet", "Old"), ".quillet");
    EXPECT_EQ(saved_display_name("/p/\xFF.quillet", "Old"), "Old");
    EXPECT_EQ(saved_display_name("/p/", "Old"), "Old");
}

TEST(ExportLimits, TwentyFourHoursAtTheProjectRate) {
    const std::uint64_t day48 = 24ull * 3600 * 48000;
    EXPECT_EQ(export_length_refusal(0, day48, 48000, Language::English), std::nullopt);
    EXPECT_EQ(export_length_refusal(5, day48 + 5, 48000, Language::English), std::nullopt);
    EXPECT_EQ(export_length_refusal(0, day48 + 1, 48000, Language::English),
              "The export would last 24.0 hours; at most 24 hours can be exported.");
    // The rate decides: a day at 48 kHz is two days at 24 kHz.
    EXPECT_TRUE(export_length_refusal(0, day48, 24000, Language::English));
    // A crafted clip near the end of the frame range.
    EXPECT_TRUE(export_length_refusal(0, ~0ull, 48000, Language::Vietnamese));
    // A reversed range is no export at all, not a long one.
    EXPECT_EQ(export_length_refusal(10, 5, 48000, Language::English), std::nullopt);
}

TEST(FileOperations, FormatLabels) {
    struct Case {
        ExportFormat format;
        const char* label;
        const char* ext;
    };
    const Case cases[] = {
        {{ExportFormat::kWav, ExportFormat::kWav16, 0}, "WAV 16-bit PCM", "wav"},
        {{ExportFormat::kWav, ExportFormat::kWav24, 0}, "WAV 24-bit PCM", "wav"},
        {{ExportFormat::kWav, ExportFormat::kWavFloat, 0}, "WAV 32-bit Float", "wav"},
        {{ExportFormat::kFlac, ExportFormat::kWav16, 0}, "FLAC 24-bit Lossless", "flac"},
        // The label names 256 kbit/s whatever the rate field holds.
        {{ExportFormat::kM4a, ExportFormat::kWav16, 128}, "M4A / AAC 256kbps (FFmpeg AAC)", "m4a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_label(c.format), c.label);
        EXPECT_EQ(quillet::core::export_extension(c.format), c.ext);
    }
}

TEST(DesktopDialog, ArgumentLists) {
    FileDialogRequest save;
    save.kind = FileDialogKind::SaveFile;
    save.title = "Save Quillet Project (.quillet)";
    save.filter = FileFilter{"Quillet Project", {"quillet"}};
    // Outside text arrives as one argument each, whatever it holds.
    save.proposed_name = "--help; rm -rf ~.quillet";
    EXPECT_EQ(zenity_arguments(save),
              (std::vector<std::string>{
                  "--file-selection", "--title=Save Quillet Project (.quillet)", "--save",
                  "--confirm-overwrite", "--filename=--help; rm -rf ~.quillet",
                  "--file-filter=Quillet Project | *.quillet *.QUILLET"}));

    FileDialogRequest import;
    import.kind = FileDialogKind::OpenFiles;
    import.title = "Import";
    import.filter = FileFilter{"Audio", { "wav", "aif" }};
    const auto args = zenity_arguments(import);
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[2], "--multiple");
    EXPECT_EQ(args[3], "--separator=\x1f");
    EXPECT_EQ(args[4], "--file-filter=Audio | *.wav *.WAV *.aif *.AIF");

    FileDialogRequest folder;
    folder.kind = FileDialogKind::ChooseFolder;
    folder.title = "Stems";
    folder.filter = FileFilter{"ignored", {"wav"}};
    EXPECT_EQ(zenity_arguments(folder),
              (std::vector<std::string>{"--file-selection", "--title=Stems", "--directory"}));
}

TEST(DesktopDialog, Answers) {
    using P = std::vector<fs::path>;
    EXPECT_EQ(parse_zenity_output("/a/b c.wav\n", FileDialogKind::OpenFile), P{"/a/b c.wav"});
    EXPECT_EQ(parse_zenity_output("", FileDialogKind::SaveFile), P{});
    EXPECT_EQ(parse_zenity_output("\n", FileDialogKind::ChooseFolder), P{});
    // A new line inside a name stays part of it.
    EXPECT_EQ(parse_zenity_output("/a/x\ny\n", FileDialogKind::OpenFile), P{"/a/x\ny"});
    EXPECT_EQ(parse_zenity_output("/a/1.wav\x1f/a/2 \n.wav\x1f\n", FileDialogKind::OpenFiles),
              (P{"/a/1.wav", "/a/2 \n.wav"}));
}
