#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "quillet/gui/gui.hpp"
#include "quillet/gui/text_layout.hpp"

using namespace quillet::gui;

namespace {

// Runs one headless frame with the pointer at `pointer` (button down or not).
template <class F>
void frame(Gui& gui, std::optional<Vec2> pointer, bool down, F&& body) {
    FrameInput input;
    input.pointer = pointer;
    input.button_down[0] = down;
    input.frame_seconds = 1.0f / 60.0f;
    gui.begin_frame(input, {800, 600}, false);
    body();
    gui.end_frame();
}

}  // namespace

TEST(Facade, ColoursFromPremultipliedValues) {
    EXPECT_EQ(Color::from_premultiplied(0, 0, 0, 0), Color::transparent());
    EXPECT_EQ(Color::from_premultiplied(100, 50, 0, 200), (Color{128, 64, 0, 200}));
    EXPECT_EQ(Color::from_premultiplied(255, 255, 255, 128), (Color{255, 255, 255, 128}));
    // "accent at alpha 22": each channel times 22/255 and rounded, back to straight alpha.
    const Color accent = Color::rgb(217, 72, 15);
    EXPECT_EQ(accent.tint(22), (Color{220, 70, 12, 22}));
    EXPECT_EQ(accent.tint(255), accent);
    EXPECT_EQ(accent.tint(0), Color::transparent());
}

TEST(Facade, BakedSizeChoice) {
    // Never a larger size drawn smaller: its one-pixel strokes would thin out.
    const std::vector<float> baked = {12.0f, 10.5f, 12.5f, 15.0f};
    EXPECT_EQ(pick_baked_size(baked, 11.0f), 10.5f);
    EXPECT_EQ(pick_baked_size(baked, 12.4f), 12.0f);
    EXPECT_EQ(pick_baked_size(baked, 12.5f), 12.5f);
    EXPECT_EQ(pick_baked_size(baked, 18.0f), 15.0f);
    // Below every baked size only the smallest can draw.
    EXPECT_EQ(pick_baked_size(baked, 9.5f), 10.5f);
    EXPECT_EQ(pick_baked_size({}, 12.0f), 0.0f);
}

// The rasteriser draws a baked size's glyphs at its whole pixels (10.5 at 10),
// advances rounded to whole pixels. A size of the same whole pixels draws those
// glyphs unscaled, so a word is as wide as at the baked size: scaled, each
// rounding grew and gaps opened inside words. Other sizes still scale up the
// largest smaller baked size, and every size keeps its own line height.
TEST(Facade, SizesSharingABakedSizesPixelsDrawItsGlyphsUnscaled) {
    const char* face = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    if (!std::filesystem::exists(face))
        GTEST_SKIP() << "no " << face;
    auto g = Gui::create_headless({800, 600});
    FontSetup setup;
    setup.proportional = {{{face, 0}, {{0x20, 0x7E}}, false}};
    setup.monospace = setup.proportional;
    setup.proportional_sizes = {10.5f, 12.0f};
    setup.monospace_sizes = {10.5f};
    g->set_fonts(setup, std::nullopt);
    const std::string_view word = "Output Quillet Invalid";
    const float baked = g->text_size(word, FontId::proportional(10.5f)).x;
    struct Case {
        float size;
        float width;
    };
    const Case cases[] = {
        {10.0f, baked},
        {10.8f, baked},
        {11.0f, baked * 11.0f / 10.5f},
        {12.2f, g->text_size(word, FontId::proportional(12.0f)).x},
    };
    for (const Case& c : cases) {
        const Vec2 size = g->text_size(word, FontId::proportional(c.size));
        EXPECT_FLOAT_EQ(size.x, c.width) << c.size;
        EXPECT_EQ(size.y, c.size);
    }
    EXPECT_FLOAT_EQ(g->text_size(word, FontId::monospace(10.2f)).x,
                    g->text_size(word, FontId::monospace(10.5f)).x);
}

TEST(Facade, ElisionKeepsWholeCharacters) {
    // Every character is 10 points wide, "…" included.
    auto measure = [](std::string_view s) {
        float n = 0;
        for (unsigned char c : s)
            n += (c & 0xC0) != 0x80 ? 10.0f : 0.0f;
        return n;
    };
    EXPECT_EQ(elide_with("Hello", 50, measure), "Hello");
    EXPECT_EQ(elide_with("Hello world", 50, measure), "Hell…");
    EXPECT_EQ(elide_with("Tiếng Việt", 40, measure), "Tiế…");
    EXPECT_EQ(elide_with("日本語です", 30, measure), "日本…");
    EXPECT_EQ(elide_with("abc", 5, measure), "…");
}

TEST(Facade, LayoutDirections) {
    auto gui = Gui::create_headless({800, 600});
    frame(*gui, std::nullopt, false, [&] {
        Ui row(*gui, {{0, 0}, {400, 20}}, Layout::left_to_right(), 1);
        row.set_item_spacing({6, 5});
        EXPECT_EQ(row.allocate_rect({10, 10}), (Rect{{0, 5}, {10, 15}}));
        row.add_space(4);
        EXPECT_EQ(row.allocate_rect({10, 20}), (Rect{{20, 0}, {30, 20}}));
        EXPECT_EQ(row.available_rect().min.x, 36.0f);

        Ui rtl(*gui, {{0, 0}, {400, 20}}, Layout::right_to_left(), 2);
        rtl.set_item_spacing({6, 5});
        EXPECT_EQ(rtl.allocate_rect({10, 10}), (Rect{{390, 5}, {400, 15}}));
        rtl.add_space(5);
        EXPECT_EQ(rtl.allocate_rect({20, 10}), (Rect{{359, 5}, {379, 15}}));
        EXPECT_EQ(rtl.min_rect(), (Rect{{359, 5}, {400, 15}}));

        Ui col(*gui, {{0, 0}, {400, 300}}, Layout::top_down(), 3);
        col.set_item_spacing({6, 5});
        EXPECT_EQ(col.allocate_rect({50, 10}), (Rect{{0, 0}, {50, 10}}));
        EXPECT_EQ(col.allocate_rect({50, 10}), (Rect{{0, 15}, {50, 25}}));
        // A row inside the column takes the full width and its height.
        const Rect r = col.horizontal([](Ui& ui) { ui.allocate_rect({30, 10}); }, 22);
        EXPECT_EQ(r, (Rect{{0, 30}, {30, 52}}));
        EXPECT_EQ(col.cursor().y, 57.0f);

        // A wrapped row goes on under what it placed once an item would pass
        // its right edge; an item wider than the row keeps a line of its own.
        const Rect wrapped = col.horizontal_wrapped([](Ui& ui) {
            ui.set_item_spacing({6, 5});
            EXPECT_EQ(ui.allocate_rect({40, 10}), (Rect{{0, 57}, {40, 67}}));
            EXPECT_EQ(ui.allocate_rect({40, 12}), (Rect{{46, 57}, {86, 69}}));
            EXPECT_EQ(ui.allocate_rect({300, 10}), (Rect{{92, 57}, {392, 67}}));
            EXPECT_EQ(ui.allocate_rect({500, 10}), (Rect{{0, 74}, {500, 84}}));
            EXPECT_EQ(ui.allocate_rect({40, 10}), (Rect{{0, 89}, {40, 99}}));
            EXPECT_EQ(ui.last_item(), (Rect{{0, 89}, {40, 99}}));
        });
        EXPECT_EQ(wrapped, (Rect{{0, 57}, {500, 99}}));
        EXPECT_EQ(col.cursor().y, 104.0f);
    });
}

// The window's renderer takes draw lists past 16-bit vertex indices; a
// headless context lays out the same frames (a timeline of thousands of clips
// fills one list past 65,536 vertices) and must take them too.
TEST(Facade, HeadlessFramesTakeLargeDrawLists) {
    auto gui = Gui::create_headless({800, 600});
    frame(*gui, std::nullopt, false, [&] {
        Ui ui(*gui, {{0, 0}, {800, 600}}, Layout::top_down(), 4);
        const Painter p = ui.painter();
        for (int i = 0; i < 20000; ++i) {
            const float x = static_cast<float>(i % 790);
            p.rect_filled({{x, 10}, {x + 5.5f, 20}}, 0.0f, Color::rgb(1, 2, 3));
            p.line({x, 30}, {x + 3, 40}, 1.0f, Color::rgb(4, 5, 6));
        }
    });
    EXPECT_EQ(gui->frame_count(), 1u);
}

TEST(Facade, ClicksDragsAndOverlap) {
    auto gui = Gui::create_headless({800, 600});
    const Rect strip{{0, 0}, {400, 30}};
    const Rect button{{300, 5}, {340, 25}};
    struct Seen {
        Response strip;
        Response button;
    } seen;
    auto draw = [&] {
        Ui ui(*gui, {{0, 0}, {800, 600}}, Layout::top_down(), 9);
        // The strip is registered first; the button lies on top of it.
        seen.strip = ui.interact(strip, ui.make_id("strip"), Sense::ClickAndDrag);
        seen.button = ui.interact(button, ui.make_id("button"), Sense::Click);
    };
    auto step = [&](Vec2 p, bool down) { frame(*gui, p, down, draw); };

    // Press and release on the button: the button is clicked, the strip is not.
    step({320, 15}, false);
    step({320, 15}, false);
    step({320, 15}, true);
    step({320, 15}, false);
    EXPECT_TRUE(seen.button.clicked);
    EXPECT_FALSE(seen.strip.clicked);
    EXPECT_FALSE(seen.strip.drag_started);

    // Dragging from the empty part of the strip starts one drag, then stops it.
    step({100, 15}, false);
    step({100, 15}, false);
    step({100, 15}, true);
    EXPECT_FALSE(seen.strip.drag_started);
    step({130, 15}, true);
    EXPECT_TRUE(seen.strip.drag_started);
    EXPECT_TRUE(seen.strip.dragged);
    // The drag starts away from the press; the press origin says where it was.
    EXPECT_EQ(seen.strip.press_origin, (Vec2{100, 15}));
    step({160, 15}, true);
    EXPECT_FALSE(seen.strip.drag_started);
    EXPECT_TRUE(seen.strip.dragged);
    EXPECT_EQ(seen.strip.drag_delta.x, 30.0f);
    step({160, 15}, false);
    EXPECT_TRUE(seen.strip.drag_stopped);
    EXPECT_EQ(seen.strip.press_origin, (Vec2{100, 15}));
    // A drag is not a click.
    EXPECT_FALSE(seen.strip.clicked);
}

// A choice in a row of choices answers on its own text only: a click between
// or after the choices picks none of them. In a column (a menu, a list) an
// entry answers across the whole width.
TEST(Facade, SelectableBandFollowsTheLayout) {
    auto gui = Gui::create_headless({800, 600});
    const FontId font = FontId::proportional(12);
    std::vector<Rect> rects;
    int clicked = -1;
    auto draw = [&](Layout layout) {
        return [&, layout] {
            Ui ui(*gui, {{0, 0}, {400, 200}}, layout, 21);
            rects.clear();
            for (int i = 0; i < 3; ++i) {
                const std::string text = "Choice " + std::to_string(i);
                if (ui.selectable(text, i == 0, font))
                    clicked = i;
                rects.push_back(ui.min_rect());
            }
        };
    };
    auto click_at = [&](Layout layout, Vec2 p) {
        clicked = -1;
        for (bool down : {false, false, true, false})
            frame(*gui, p, down, draw(layout));
        return clicked;
    };
    struct Case {
        Layout layout;
        Vec2 at;
        int picked;
    };
    // Where the row's first choice ends and the column's first entry sits.
    click_at(Layout::left_to_right(), {1, 1});
    const Rect first_in_row = rects[0];
    const float row_y = first_in_row.center().y;
    const float third_end = rects[2].max.x;
    const Case cases[] = {
        {Layout::left_to_right(), {first_in_row.min.x + 3, row_y}, 0},
        // Between the first and the second choice: the item spacing.
        {Layout::left_to_right(), {first_in_row.max.x + 3, row_y}, -1},
        {Layout::left_to_right(), {first_in_row.max.x + 12, row_y}, 1},
        // After the last choice, still inside the region.
        {Layout::left_to_right(), {third_end + 40, row_y}, -1},
        {Layout::top_down(), {350, 8}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(click_at(c.layout, c.at), c.picked) << c.at.x << "," << c.at.y;
}

// Dialog windows and open menus cast the style's shadow: a window of their own
// right behind them in the display order, whose translucent black reaches past
// their lower edge.
TEST(Facade, DialogsAndMenusCastShadows) {
    auto gui = Gui::create_headless({800, 600});
    Style style = gui->style();
    style.window_shadow = {{0, 6}, 18, 0, Color::black_alpha(110)};
    style.popup_shadow = {{0, 4}, 14, 0, Color::black_alpha(120)};
    gui->set_style(style);
    Rect button;
    auto draw = [&] {
        DialogWindow d;
        d.title = "Dialog";
        d.id = "dialog";
        gui->dialog_window(d, [&](Ui& ui) {
            ui.horizontal([&](Ui& row) {
                button =
                    row.menu_button("Menu", ButtonLook{}, "menu",
                                    [](Ui& menu) {
                                        menu.selectable("Item", false, FontId::proportional(12));
                                    })
                        .rect;
            });
        });
    };
    // Which window lies right behind `window`, and how far below it its
    // darkest vertices reach.
    auto shadow_behind = [](std::string_view prefix) -> std::pair<bool, float> {
        ImGuiContext& g = *GImGui;
        for (int i = 1; i < g.Windows.Size; ++i) {
            ImGuiWindow* w = g.Windows[i];
            if (!w->Active || std::string_view(w->Name).substr(0, prefix.size()) != prefix)
                continue;
            ImGuiWindow* behind = g.Windows[i - 1];
            const bool named = std::string_view(behind->Name).rfind("##shadow_", 0) == 0;
            float lowest = 0.0f;
            for (const ImDrawVert& v : behind->DrawList->VtxBuffer) {
                if ((v.col >> IM_COL32_A_SHIFT) != 0)
                    lowest = std::max(lowest, v.pos.y);
            }
            return {named && behind->Active, lowest - (w->Pos.y + w->Size.y)};
        }
        return {false, 0.0f};
    };
    for (int i = 0; i < 3; ++i)
        frame(*gui, Vec2{1, 1}, false, draw);
    auto [dialog_shadow, dialog_reach] = shadow_behind("Dialog###dialog");
    EXPECT_TRUE(dialog_shadow);
    EXPECT_GT(dialog_reach, 6.0f);

    const Vec2 at = button.center();
    for (bool down : {false, true, false, false, false})
        frame(*gui, at, down, draw);
    auto [menu_shadow, menu_reach] = shadow_behind("##Popup_");
    EXPECT_TRUE(menu_shadow);
    EXPECT_GT(menu_reach, 4.0f);
}

TEST(Facade, BottomPanelSettlesOnItsContentHeight) {
    auto gui = Gui::create_headless({800, 600});
    PanelFrame f;
    f.inner_margin = {12, 12, 4, 4};
    Rect panel;
    for (int i = 0; i < 2; ++i) {
        frame(*gui, std::nullopt, false, [&] {
            panel = gui->bottom_panel("bar", f, 20.0f, [](Ui& ui) { ui.allocate_rect({10, 18}); });
        });
    }
    EXPECT_EQ(panel, (Rect{{0, 574}, {800, 600}}));
    // A settled panel asks for no extra frame.
    frame(*gui, std::nullopt, false, [&] {
        gui->bottom_panel("bar", f, 20.0f, [](Ui& ui) { ui.allocate_rect({10, 18}); });
        EXPECT_GT(gui->repaint_delay(), 1.0);
    });
}

TEST(Facade, ScrollAreasTextFieldsAndMenusDrawHeadless) {
    auto gui = Gui::create_headless({800, 600});
    std::string text = "Track 1";
    Rect area;
    for (int i = 0; i < 3; ++i) {
        frame(*gui, Vec2{100, 100}, false, [&] {
            Ui ui(*gui, {{0, 0}, {800, 600}}, Layout::top_down(), 5);
            area = ui.scroll_area("list", {300, 200}, [](Ui& inner) {
                for (int row = 0; row < 50; ++row)
                    inner.allocate_rect({280, 20});
            });
            const Response field = ui.text_field("name", text, 200);
            EXPECT_FALSE(field.changed);
            ui.horizontal([&](Ui& row) {
                ButtonLook look;
                row.menu_button("Menu", look, "menu", [](Ui& menu) {
                    menu.selectable("Item", false, FontId::proportional(12));
                });
            });
        });
    }
    EXPECT_EQ(area, (Rect{{0, 0}, {300, 200}}));
    EXPECT_EQ(text, "Track 1");
}

TEST(Facade, ScrollingToARowAndFocusingAField) {
    auto gui = Gui::create_headless({800, 600});
    std::string text;
    Rect row_40;
    bool focus = false;
    bool scroll = false;
    Response field;
    auto draw = [&] {
        Ui ui(*gui, {{0, 0}, {800, 600}}, Layout::top_down(), 5);
        ui.scroll_area("list", {300, 200}, [&](Ui& inner) {
            for (int row = 0; row < 50; ++row) {
                const Rect r = inner.allocate_rect({280, 20});
                if (row == 40) {
                    row_40 = r;
                    if (scroll)
                        inner.scroll_to(r);
                }
            }
        });
        if (focus)
            ui.focus_next();
        field = ui.text_field("search", text, 200);
    };
    for (int i = 0; i < 2; ++i)
        frame(*gui, std::nullopt, false, draw);
    EXPECT_GT(row_40.min.y, 600.0f);
    EXPECT_FALSE(field.has_focus);
    scroll = true;
    focus = true;
    frame(*gui, std::nullopt, false, draw);
    scroll = false;
    focus = false;
    for (int i = 0; i < 2; ++i)
        frame(*gui, std::nullopt, false, draw);
    // Just enough to show the row: its bottom near the area's bottom (the
    // toolkit leaves an item spacing below it).
    EXPECT_LE(row_40.max.y, 200.0f);
    EXPECT_GE(row_40.max.y, 185.0f);
    EXPECT_TRUE(field.has_focus);
}

TEST(Facade, TheWheelScrollsTheAreaUnderThePointerOnly) {
    // Two lists side by side, 200 high in the middle of the 600 high row;
    // the right one leaves the wheel to its panel (as the timeline's rows do
    // under Ctrl or Shift).
    struct Case {
        Vec2 pointer;
        Vec2 wheel;
        float left_moved;
        float right_moved;
    };
    const Case cases[] = {
        // Two notches down over the left list: its rows move up.
        {{150, 300}, {0, -2 * kPointsPerWheelLine}, -1.0f, 0.0f},
        // Over the right list, which leaves the wheel alone.
        {{550, 300}, {0, -2 * kPointsPerWheelLine}, 0.0f, 0.0f},
        // Outside both lists.
        {{150, 500}, {0, -2 * kPointsPerWheelLine}, 0.0f, 0.0f},
        // No wheel at all.
        {{150, 300}, {0, 0}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        auto gui = Gui::create_headless({800, 600});
        Rect left_first;
        Rect right_first;
        auto draw = [&](FrameInput input) {
            input.frame_seconds = 1.0f / 60.0f;
            gui->begin_frame(input, {800, 600}, false);
            Ui ui(*gui, {{0, 0}, {800, 600}}, Layout::left_to_right(), 5);
            auto rows = [](Rect& first) {
                return [&first](Ui& inner) {
                    first = inner.allocate_rect({280, 20});
                    for (int row = 1; row < 50; ++row)
                        inner.allocate_rect({280, 20});
                };
            };
            ui.scroll_area("left", {300, 200}, rows(left_first));
            ui.add_space(100);
            ui.scroll_area("right", {300, 200}, rows(right_first), false);
            gui->end_frame();
        };
        FrameInput still;
        still.pointer = c.pointer;
        draw(still);
        draw(still);
        const Rect left_before = left_first;
        const Rect right_before = right_first;
        FrameInput wheel = still;
        wheel.scroll_delta = c.wheel;
        draw(wheel);
        draw(still);
        const float left_moved = left_first.min.y - left_before.min.y;
        const float right_moved = right_first.min.y - right_before.min.y;
        SCOPED_TRACE(testing::Message() << "pointer " << c.pointer.x << "," << c.pointer.y);
        if (c.left_moved < 0.0f)
            EXPECT_LT(left_moved, -20.0f);
        else
            EXPECT_EQ(left_moved, 0.0f);
        EXPECT_EQ(right_moved, c.right_moved);
    }
}

TEST(Facade, ToolWindowsAreKnownByIdMoveAndComeToTheFront) {
    auto gui = Gui::create_headless({800, 600});
    struct Seen {
        Rect region;
        Response button;
        bool drawn = false;
    };
    Seen a, b;
    bool raise_b = false;
    bool a_open = true;
    ToolWindow::Placement placed_a;
    auto draw = [&] {
        a = {};
        b = {};
        auto window = [&](std::string_view id, Seen& seen, bool raise) {
            ToolWindow w;
            w.title = "Same Title";
            w.id = id;
            w.initial_size = {300, 200};
            w.raise = raise;
            if (&seen == &a)
                w.placed = &placed_a;
            return gui->tool_window(w, [&](Ui& ui) {
                seen.drawn = true;
                seen.region = ui.max_rect();
                seen.button = ui.allocate({100, 30}, Sense::Click, ui.make_id("button"));
            });
        };
        a_open = window("editor-a", a, false);
        EXPECT_TRUE(window("editor-b", b, raise_b));
    };
    auto step = [&](Vec2 p, bool down) { frame(*gui, p, down, draw); };
    for (int i = 0; i < 3; ++i)
        step({5, 5}, false);
    // One title, two windows, both centred where they appeared.
    ASSERT_TRUE(a.drawn && b.drawn);
    EXPECT_NE(a.button.id, b.button.id);
    EXPECT_EQ(a.region.min, b.region.min);
    EXPECT_GT(a.region.min.x, 250.0f);
    EXPECT_LT(a.region.min.x, 280.0f);

    // B was drawn last and lies on top: a click there is B's.
    const Vec2 over = a.button.rect.center();
    step(over, false);
    step(over, true);
    step(over, false);
    EXPECT_TRUE(b.button.clicked);
    EXPECT_FALSE(a.button.clicked);

    // Dragging B's title bar moves it by the drag.
    const Vec2 title{b.region.min.x + 60.0f, b.region.min.y - 12.0f};
    const Vec2 before = b.region.min;
    step(title, false);
    step(title, true);
    step({title.x + 40, title.y + 30}, true);
    step({title.x + 40, title.y + 30}, false);
    step({title.x + 40, title.y + 30}, false);
    EXPECT_EQ(b.region.min, (Vec2{before.x + 40, before.y + 30}));
    EXPECT_EQ(a.region.min, before);

    // A click on the part of A that B left uncovered brings A in front...
    const Vec2 uncovered{a.region.min.x + 10, a.region.min.y + 15};
    step(uncovered, false);
    step(uncovered, true);
    step(uncovered, false);
    EXPECT_TRUE(a.button.clicked);
    // ...over B's button.
    const Vec2 both = b.button.rect.center();
    step(both, false);
    step(both, true);
    step(both, false);
    EXPECT_FALSE(b.button.clicked);

    // A raise request brings B back in front.
    raise_b = true;
    step({5, 5}, false);
    raise_b = false;
    step(both, false);
    step(both, true);
    step(both, false);
    EXPECT_TRUE(b.button.clicked);
    EXPECT_TRUE(a_open);

    // A's close button, where the placement says it is: A answers false once.
    EXPECT_TRUE(placed_a.frame.contains(a.region.min));
    const Vec2 close = placed_a.close_button.center();
    EXPECT_LT(close.y, a.region.min.y);
    step(close, false);
    step(close, true);
    step(close, false);
    EXPECT_FALSE(a_open);
}

// Jobs keep waking the window while it closes: once the facade is gone no
// wake-up is under way or reaches SDL any more, so the window may quit SDL
// right after while the jobs still hold their handles.
TEST(Facade, RepaintRequestsEndWithTheWindow) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    const Uint32 type = SDL_RegisterEvents(1);
    ASSERT_NE(type, static_cast<Uint32>(-1));
    auto gui = Gui::create_headless({400, 300});
    gui->set_repaint_event(type);
    const RepaintHandle handle = gui->repaint_handle();
    std::atomic<bool> stop{false};
    std::vector<std::thread> jobs;
    for (int i = 0; i < 4; ++i) {
        jobs.emplace_back([&] {
            while (!stop)
                handle.request_repaint();
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (SDL_HasEvent(type) == SDL_FALSE && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(SDL_HasEvent(type), SDL_TRUE);

    gui.reset();
    SDL_FlushEvent(type);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(SDL_HasEvent(type), SDL_FALSE);
    SDL_Quit();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& t : jobs)
        t.join();
    EXPECT_TRUE(handle.valid());
}

// A scrim takes the clicks in its area, not outside it; a window opened after
// it lies above it and a click on the window below does not raise that over
// the later one.
TEST(Facade, ScrimsAndStacking) {
    auto gui = Gui::create_headless({800, 600});
    const Rect under_scrim{{100, 300}, {160, 330}};
    const Rect beside_scrim{{100, 5}, {160, 20}};
    bool with_scrim = false;
    bool with_later_window = false;
    struct Seen {
        Response under;
        Response beside;
        Response in_later;
    } seen;
    auto draw = [&] {
        Ui ui(*gui, {{0, 0}, {800, 600}}, Layout::top_down(), 9);
        seen.under = ui.interact(under_scrim, ui.make_id("under"), Sense::Click);
        seen.beside = ui.interact(beside_scrim, ui.make_id("beside"), Sense::Click);
        if (with_scrim)
            gui->scrim("scrim", {{0, 24}, {800, 600}}, Color::black_alpha(168));
        DialogWindow first;
        first.title = "First";
        first.id = "first";
        first.closable = false;
        first.width = 300.0f;
        first.stays_below_later_windows = true;
        if (with_scrim) {
            gui->dialog_window(first, [&](Ui& body) { body.allocate_rect({280, 200}); });
        }
        if (with_later_window) {
            DialogWindow later;
            later.title = "Later";
            later.id = "later";
            later.fixed_size = Vec2{200, 120};
            gui->dialog_window(later, [&](Ui& body) {
                seen.in_later = body.allocate({180, 60}, Sense::Click, body.make_id("target"));
            });
        }
    };
    auto click = [&](Vec2 p) {
        for (bool down : {false, false, true, false})
            frame(*gui, p, down, draw);
    };

    click({130, 315});
    EXPECT_TRUE(seen.under.clicked);
    with_scrim = true;
    click({130, 315});
    EXPECT_FALSE(seen.under.clicked);
    // The strip above the scrim (the menu row) still answers.
    click({130, 12});
    EXPECT_TRUE(seen.beside.clicked);

    // A window opened later stays on top, even after a click on the first.
    with_later_window = true;
    click({400, 300});
    click({260, 300});
    click({400, 300});
    EXPECT_TRUE(seen.in_later.clicked);
}

// A window that sizes itself is sized for the content of the frame before. A
// frame whose content changed (a dialog turning from a spinner into a result
// with buttons) is not settled, so the loop does not show it: there the button
// lies below the window's edge. The next frame is sized for it. Steady windows
// settle, also one taller than its bounds; a window of fixed size never waits.
TEST(Facade, SelfSizingWindowsSettleBeforeTheyAreShown) {
    auto gui = Gui::create_headless({800, 600});
    int rows = 1;
    bool open = true;
    bool fixed = false;
    Response button;
    auto draw = [&] {
        if (!open)
            return;
        DialogWindow w;
        w.title = "Grow";
        w.id = "grow";
        w.width = 300.0f;
        w.closable = false;
        w.bounds = Rect{{0, 24}, {800, 600}};
        if (fixed)
            w.fixed_size = Vec2{300, 200};
        gui->dialog_window(w, [&](Ui& body) {
            for (int i = 0; i < rows; ++i)
                body.allocate_rect({260, 40});
            button = body.allocate({120, 30}, Sense::Click, body.make_id("button"));
        });
    };
    // Whether the button lies within the window's frame in this frame.
    auto button_inside = [&] {
        const ImGuiWindow* w = ImGui::FindWindowByName("###grow");
        return w != nullptr && button.rect.min.y >= w->Pos.y &&
               button.rect.max.y <= w->Pos.y + w->Size.y;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool settled;
        bool inside;
    };
    const Step steps[] = {
        {"first frame measures", [] {}, false, false},
        {"then shown", [] {}, true, true},
        {"content grows", [&] { rows = 5; }, false, false},
        {"sized for it", [] {}, true, true},
        {"content shrinks", [&] { rows = 2; }, false, true},
        {"sized for it again", [] {}, true, true},
        {"closed", [&] { open = false; }, true, false},
        {"opened with other content", [&] { open = true, rows = 4; }, false, false},
        {"sized on reopening", [] {}, true, true},
        {"taller than the bounds", [&] { rows = 40; }, false, false},
        {"kept at the bounds", [] {}, true, false},
        {"still settled", [] {}, true, false},
        {"fixed size", [&] { fixed = true, rows = 1; }, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        frame(*gui, std::nullopt, false, draw);
        EXPECT_EQ(gui->layout_settled(), step.settled);
        if (open) {
            EXPECT_EQ(button_inside(), step.inside);
        }
    }
}

TEST(Facade, WrappingBreaksAtSpacesAndBetweenEastAsianCharactersNotBeforeClosingMarks) {
    // One point per character (code point), so widths are counts.
    auto measure = [](std::string_view s) {
        float n = 0;
        for (unsigned char c : s)
            n += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
        return n;
    };
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 100, {"one two three"}},
        {"  spaced   out  ", 100, {"spaced out"}},
        {"a\nb c", 100, {"a", "b c"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"日本語のテキスト", 3, {"日本語", "のテキ", "スト"}},
        {"Space で再生", 6, {"Space", "で再生"}},
        {"한국어 문장 줄바꿈", 6, {"한국어 문장", "줄바꿈"}},
        // Closing punctuation never opens a line: it takes the character
        // before it along.
        {"テキスト。次", 4, {"テキス", "ト。次"}},
        {"ファイル、FLAC", 4, {"ファイ", "ル、", "FLAC"}},
        {"「再生」と停止", 3, {"「再", "生」と", "停止"}},
        {"播放。暂停！", 2, {"播", "放。", "暂", "停！"}},
        {"（S 分割）。", 5, {"（S 分", "割）。"}},
        {"", 10, {""}},
        {"word", 0, {"w", "o", "r", "d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_to_width(c.text, c.width, measure), c.lines) << c.text;
}

TEST(Facade, ShadowsAndLayersDrawHeadless) {
    auto gui = Gui::create_headless({800, 600});
    Response blocker;
    for (int i = 0; i < 3; ++i) {
        frame(*gui, Vec2{400, 300}, i == 1, [&] {
            gui->layer("test_layer", {{0, 24}, {800, 600}}, [&](Ui& ui) {
                blocker = ui.interact({{0, 24}, {800, 600}}, ui.make_id("all"), Sense::Click);
                FrameStyle frame;
                frame.fill = Color::rgb(255, 255, 255);
                frame.shadow = Shadow{{0, 14}, 36, 0, Color::black_alpha(62)};
                frame.corners = Corners::Top;
                ui.framed(frame, [&](Ui& inner) {
                    inner.label_wrapped("a b c", FontId::proportional(12), Color::white(), 50);
                });
            });
        });
    }
    EXPECT_TRUE(blocker.hovered);
}
