// Every text of texts.hpp, listed for the checks that run over all of them.
// A new text table is added here in the same change that adds it.
#include "quillet/ui/localized_text.hpp"
#include "quillet/ui/texts.hpp"

namespace quillet::ui {

std::span<const LocalizedText* const> localized_text_catalogue() {
    using namespace texts;
    static constexpr const LocalizedText* kAll[] = {
        &kNewProjectCreated,
        &kLanguageSwitched,
        &kDefaultDevice,
        &kKeymapDescriptions[0],
        &kKeymapDescriptions[1],
        &kKeymapDescriptions[2],
        &kKeymapDescriptions[3],
        &kLanguageChip,
        &kLanguageChipHover,
        &kLanguageMenuEntries[0],
        &kLanguageMenuEntries[1],
        &kLanguageMenuEntries[2],
        &kLanguageMenuEntries[3],
        &kLanguageMenuEntries[4],
        &kQuickSetupGuide,
        &kShortcutsButton,
        &kTourButton,
        &kTourHover,
        &kMinimize,
        &kMaximize,
        &kRestore,
        &kClose,
    };
    return kAll;
}

std::span<const TemplateEntry> localized_template_catalogue() {
    using namespace texts;
    static constexpr TemplateEntry kAll[] = {
        {&kEngineStarted, "ssf"}, {&kEngineFailed, "ss"},
        {&kVisitUrl, "s"},        {&kKeymapSwitched, "s"},
        {&kTargetTrack, "s"},     {&kActiveKeymapHover, "s"},
        {&kFigures, "fffsu"},     {&kFiguresDelayCompensation, "f"},
        {&kWindowTitle, "s"},     {&kWindowTitleUnsaved, "s"},
    };
    return kAll;
}

}  // namespace quillet::ui
