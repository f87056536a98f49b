// "Save changes to “{}” before closing?" with Save, Don't Save and Cancel.
// Enter saves; Escape (taken by the modal layer) cancels.
#include "dialog_bodies.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"

namespace quillet::ui {

// Runs once per frame and only records the user's choice in prompt.save and env.flags; the save or
// close itself is left to whatever reads those flags after this body returns.
void draw_save_changes(ModalEnv& env, SaveChangesModal& prompt, gui::Ui& ui) {
    const Language l = env.language;
    const gui::Style& style = ui.gui().style();
    ui.label(texts::kSaveChangesQuestion.format(l, prompt.project_name), style.text.heading,
             env.palette.text);
    ui.label(texts::kSaveChangesDetail(l), style.text.body, env.palette.text_muted);
    ui.add_space(10.0f);
    // The right-to-left row starts from the right edge, so Save is placed first at the far right,
    // with Cancel and then Don't Save after it.
    ui.right_to_left([&](gui::Ui& row) {
        gui::ButtonLook look;
        look.font = style.text.button;
        gui::ButtonLook main = look;
        main.fill = env.palette.accent;
        main.text_color = gui::Color::white();
        if (row.button(texts::kSaveButton(l), main, "save").clicked) {
            prompt.save = true;
            env.flags.apply = true;
        }
        if (row.button(texts::kCancelButton(l), look, "cancel").clicked)
            env.flags.close = true;
        if (row.button(texts::kDontSaveButton(l), look, "dont_save").clicked) {
            prompt.save = false;
            env.flags.apply = true;
        }
    });
    // Once a button has set a flag this frame, the key events are skipped, so an Enter arriving in
    // the same frame cannot turn a Cancel or Don't Save click into a save.
    if (env.flags.apply || env.flags.close)
        return;
    for (const gui::KeyEvent& key : ui.gui().input().key_events) {
        // Auto-repeat events are ignored, so holding Enter down counts as a single press.
        if (key.key == gui::Key::Enter && !key.repeat) {
            prompt.save = true;
            env.flags.apply = true;
        }
    }
}

}  // namespace quillet::ui
