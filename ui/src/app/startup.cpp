/*
 * Turns the stored preferences and the command line into the choices the program starts with.
 * read_startup_files does the file-system work: it finds the data directory, reads the language,
 * theme, keymap and audio-output files, and checks for the tour marker. decide_startup then
 * derives every choice from those results, the arguments and the system language, without touching
 * the disk. The first must run before the second, whose input it builds.
 */
#include <algorithm>

#include "quillet/base/utf8.hpp"
#include "quillet/core/data_dir.hpp"
#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

// With no known data directory, every field stays empty and data_dir_known is false, so
// decide_startup treats the run as a first run.
StartupFiles read_startup_files() {
    StartupFiles files;
    const auto dir = core::app_data_dir();
    files.data_dir_known = dir.has_value();
    if (!dir)
        return files;
    files.language = read_preference_file(core::kLanguageFile);
    files.theme = read_preference_file(core::kThemeFile);
    files.keymap = read_preference_file(core::kKeymapFile);
    files.audio_output = read_preference_file(core::kAudioOutputFile);
    std::error_code ec;
    // The error_code overload keeps exists() from throwing; an error reads as "tour not seen".
    files.tour_seen = std::filesystem::exists(*dir / core::kTourSeenFile, ec);
    return files;
}

StartupChoices decide_startup(const StartupFiles& files, const std::vector<std::string>& args,
                              std::optional<Language> system_language) {
    StartupChoices c;
    std::optional<Language> saved;
    if (files.data_dir_known && files.language)
        saved = parse_language_tag(*files.language);
    // A language file that is missing or fails to parse counts as a first run. The language then
    // falls back to the system language, else Vietnamese.
    c.first_run = !saved.has_value();
    c.language = saved.value_or(system_language.value_or(Language::Vietnamese));

    // Flags match only as whole arguments: "--tour=1" is not "--tour".
    const auto has = [&args](std::string_view flag) {
        return std::find(args.begin(), args.end(), flag) != args.end();
    };
    const bool tour_flag = has("--tour");
    const bool setup_flag = has("--onboarding") || has("--choose-language");
    // --tour wins over first run and the setup flags, so the tour shows instead of the quick
    // setup.
    c.show_quick_setup = (setup_flag || c.first_run) && !tour_flag;
    // The quick setup shows all five languages side by side.
    c.font_language = c.show_quick_setup ? std::nullopt : std::optional<Language>(c.language);

    // Dark only when a theme file exists and reads as dark; a missing file means light.
    c.dark = files.theme && theme_text_is_dark(*files.theme);
    c.keymap = files.keymap ? parse_keymap_text(*files.keymap) : KeymapPreset::Quillet;

    if (files.audio_output) {
        const std::string_view name = base::trim_unicode_white_space(*files.audio_output);
        // A blank name or "@default" leaves saved_output empty, which means the system default
        // output.
        if (!name.empty() && name != "@default")
            c.saved_output = std::string(name);
    }

    // Starts at 1 to skip the program path. Every non-empty argument that does not begin with "--"
    // is a file to open, including an unknown single-dash option.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!args[i].empty() && args[i].rfind("--", 0) != 0)
            c.files.push_back(args[i]);
    }

    if (tour_flag) {
        c.start_tour = true;
    } else if (c.show_quick_setup) {
        c.start_tour = false;
    } else {
        // Without a data directory the tour always starts, because the marker cannot be known.
        c.start_tour = !(files.data_dir_known && files.tour_seen);
    }
    return c;
}

}  // namespace quillet::ui
