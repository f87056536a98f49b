// The plug-in browser's body, top to bottom: search row, tabs, the list (or
// the scanning notice), footer.
//
// Index:
//   [SECTION] Rules
//   [SECTION] Search row and tabs
//   [SECTION] List
//   [SECTION] Footer and frame
#include "quillet/ui/plugins/au_browser.hpp"

#include <algorithm>

#include "quillet/base/utf8.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/plugins/plugin_texts.hpp"
#include "quillet/ui/text/texts.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

// [SECTION] Rules ---------------------------------------------------------------

AuBrowserKeys au_browser_keys(const std::vector<gui::KeyEvent>& events) {
    AuBrowserKeys keys;
    for (const gui::KeyEvent& e : events) {
        keys.down = keys.down || e.key == gui::Key::Down;
        keys.up = keys.up || e.key == gui::Key::Up;
        keys.enter = keys.enter || e.key == gui::Key::Enter;
        keys.escape = keys.escape || e.key == gui::Key::Escape;
    }
    return keys;
}

// Moves the selection by at most one row per frame, and Down wins when both Down and Up are set. A
// stale index is clamped first. For example, with 5 rows, selected 9 and Down: last is 4, selected
// clamps to 4, and min(5, 4) keeps it at 4. Up from row 0 stays at 0.
std::uint64_t step_au_selection(std::uint64_t selected, std::size_t rows,
                                const AuBrowserKeys& keys) {
    // An empty list resets the selection to zero, so the index never points past an empty range.
    if (rows == 0)
        return 0;
    // rows is at least 1 here, so rows - 1 cannot wrap around.
    const std::uint64_t last = rows - 1;
    selected = std::min(selected, last);
    if (keys.down)
        return std::min(selected + 1, last);
    if (keys.up)
        return selected > 0 ? selected - 1 : 0;
    return selected;
}

// Reduces a chain to (subtype, manufacturer) pairs in slot order. Each slot gives one pair, so an
// effect that sits in the chain twice appears twice.
AuChainCodes chain_plugin_codes(const std::vector<settings::AuPluginSlot>& slots) {
    AuChainCodes codes;
    codes.reserve(slots.size());
    for (const auto& slot : slots)
        codes.emplace_back(slot.component_subtype, slot.component_manufacturer);
    return codes;
}

// No target means the master bus. A target id whose track is not found gives an empty list, so no
// card is marked loaded.
AuChainCodes target_chain_codes(const core::Project& project, std::optional<std::uint64_t> target) {
    if (!target)
        return chain_plugin_codes(project.master_fx.au_plugins);
    const core::Track* track = project.tracks.find(*target);
    return track != nullptr ? chain_plugin_codes(track->fx.au_plugins) : AuChainCodes{};
}

// Linear search over the chain. An effect counts as loaded when any slot has the same subtype and
// manufacturer. component_type and version are not compared.
bool au_effect_loaded(const au::AuEffectInfo& effect, const AuChainCodes& codes) {
    return std::find(codes.begin(), codes.end(),
                     std::pair{effect.component_subtype, effect.component_manufacturer}) !=
           codes.end();
}

// Copies the effect's identity fields, plus the browser's target and open-UI choice, into a
// request. The target is copied as it stands, without looking up the track.
AuAddRequest au_add_request(const au::AuEffectInfo& effect, const AudioUnitsModal& browser) {
    AuAddRequest request;
    request.target = browser.target;
    request.name = effect.name;
    request.manufacturer_name = effect.manufacturer_name;
    request.component_type = effect.component_type;
    request.component_subtype = effect.component_subtype;
    request.component_manufacturer = effect.component_manufacturer;
    request.version = effect.version;
    request.open_ui_on_add = browser.open_ui_on_add;
    return request;
}

// Gives the master-bus text when there is no target. Otherwise it gives the track text built from
// the track's name, or from the missing-track name when the id is not found.
std::string au_browser_target_text(Language language, const core::Project& project,
                                   std::optional<std::uint64_t> target) {
    if (!target)
        return std::string(texts::kTargetMasterBus(language));
    const core::Track* track = project.tracks.find(*target);
    return target_track_text(language, track != nullptr ? std::string_view(track->name)
                                                        : texts::kMissingTrackName(language));
}

// Builds the table of description texts that rows refer to by index. Platform entries come
// straight from the language texts. The Generic entry is formatted, so it needs storage that
// outlives this call.
std::array<std::string_view, au::kAuDescriptionCount> au_descriptions(Language language) {
    // One copy per language, made once: the rows point into it.
    static const std::array<std::string, kAllLanguages.size()> generic = [] {
        std::array<std::string, kAllLanguages.size()> out;
        for (std::size_t i = 0; i < kAllLanguages.size(); ++i)
            out[i] = texts::kGenericDescription.format(kAllLanguages[i],
                                                       texts::kBuiltInEffects(kAllLanguages[i]),
                                                       native::kPluginFormatName);
        return out;
    }();
    std::array<std::string_view, au::kAuDescriptionCount> out;
    // Fills the first kPlatformDescriptions.size() entries in order. The Generic entry is written
    // separately below.
    for (std::size_t i = 0; i < texts::kPlatformDescriptions.size(); ++i)
        out[i] = texts::kPlatformDescriptions[i](language);
    // A language not found in kAllLanguages falls back to the copy for the last language in that
    // list.
    const auto* at = std::find(kAllLanguages.begin(), kAllLanguages.end(), language);
    out[static_cast<std::size_t>(au::AuDescription::Generic)] =
        generic[at != kAllLanguages.end() ? static_cast<std::size_t>(at - kAllLanguages.begin())
                                          : kAllLanguages.size() - 1];
    return out;
}

// Rebuilds the row list from scratch on every call. The rows are filtered by the source tab, the
// group tab and the needle derived from the search text.
std::vector<au::AuBrowserEntry> au_browser_rows_for(const std::vector<au::AuEffectInfo>& effects,
                                                    const AudioUnitsModal& browser,
                                                    Language language) {
    const auto descriptions = au_descriptions(language);
    return au::au_browser_rows(effects, browser.source, descriptions, browser.group,
                               au::au_search_needle(browser.search));
}

// Gives the list all the room except 36 points, and never less than 260. For example, 500
// available gives 464, and 200 available gives 260.
float au_browser_list_height(float available_height) {
    return std::max(available_height - 36.0f, 260.0f);
}

// Takes 82 points off the row for the rescan button and its gap, and 28 more when the clear button
// shows. For example, a 400-point row with text gives 290, and a 200-point row gives the 180
// minimum.
float au_browser_search_width(float row_width, bool search_empty) {
    return std::max(row_width - 82.0f - (search_empty ? 0.0f : 28.0f), 180.0f);
}

namespace {

// Every card allocates exactly this height, and framed_list sizes the scroll content as rows ×
// this, so the two must agree.
constexpr float kCardHeight = 40.0f;
// Above the empty-list notice, and as much again below it.
constexpr float kEmptyNoticeSpace = 36.0f;

// The toolkit has no bold face: the text is drawn twice half a point apart.
gui::Response bold_label(gui::Ui& ui, std::string_view text, gui::FontId font, gui::Color colour) {
    // Allocates half a point wider than the text so the offset second copy fits. The response
    // carries only the rect, and nothing senses clicks on it.
    const gui::Vec2 size = ui.gui().text_size(text, font);
    const gui::Rect rect = ui.allocate_rect({size.x + 0.5f, size.y});
    const gui::Painter p = ui.painter();
    p.text(rect.min, gui::kLeftTop, text, font, colour);
    p.text({rect.min.x + 0.5f, rect.min.y}, gui::kLeftTop, text, font, colour);
    gui::Response r;
    r.rect = rect;
    return r;
}

// Everything one frame of the browser works with.
struct Frame {
    // These references come from draw_au_browser's arguments and are used only while that call
    // runs.
    AudioUnitsModal& browser;
    const AuBrowserContext& context;
    ModalFlags& flags;
    // Read once at the start of the frame, so the selection step and the card scrolling see the
    // same keys.
    AuBrowserKeys keys;
    // Stays zero when the context has no effect list, and the tab labels then show zeros.
    au::AuSourceCounts counts;
    // Set by a card click or by Enter. It points into context.effects and is read before
    // draw_au_browser returns.
    const au::AuEffectInfo* picked = nullptr;
};

// [SECTION] Search row and tabs -------------------------------------------------

void search_row(gui::Ui& ui, Frame& f) {
    const Language l = f.context.language;
    AudioUnitsModal& b = f.browser;
    ui.horizontal(
        [&](gui::Ui& row) {
            gui::TextFieldLook look;
            look.hint = texts::kBrowserSearchHint(l);
            // The focus request is used up once. Clearing the search sets it, so the field takes
            // focus on the next frame.
            if (b.focus_search) {
                row.focus_next();
                b.focus_search = false;
            }
            // The field edits b.search in place. draw_au_browser compares the text before and
            // after to reset the selection.
            const gui::Response field = row.text_field(
                "au_browser_search", b.search,
                au_browser_search_width(row.available_size().x, b.search.empty()), look);
            // drawn is an optional per-frame record of rects and texts. When it is null, every
            // recording step is skipped.
            if (f.context.drawn != nullptr)
                f.context.drawn->search = field.rect;
            // The clear button shows only while there is text, which matches the extra 28 points
            // in au_browser_search_width.
            if (!b.search.empty()) {
                gui::ButtonLook clear;
                clear.size = gui::Vec2{22.0f, 26.0f};
                const gui::Response r =
                    row.button(texts::kBrowserClear(l), clear, "au_browser_clear");
                r.on_hover_text(row.gui(), texts::kBrowserClearHover(l));
                if (f.context.drawn != nullptr)
                    f.context.drawn->clear_search = r.rect;
                if (r.clicked) {
                    b.search.clear();
                    b.focus_search = true;
                }
            }
            gui::ButtonLook rescan;
            rescan.size = gui::Vec2{72.0f, 26.0f};
            const gui::Response r =
                row.button(texts::kBrowserRescan(l), rescan, "au_browser_rescan");
            r.on_hover_text(row.gui(),
                            texts::kBrowserRescanHover.format(l, native::kPluginFormatName));
            if (f.context.drawn != nullptr)
                f.context.drawn->rescan = r.rect;
            // Only raises the flag; the rescan itself happens wherever flags are read.
            if (r.clicked)
                f.flags.rescan = true;
        },
        26.0f);
}

void source_tabs(gui::Ui& row, Frame& f) {
    const ThemePalette& p = f.context.palette;
    const Language l = f.context.language;
    gui::FrameStyle frame;
    frame.fill = p.groove;
    frame.stroke = p.border;
    frame.stroke_width = 1.0f;
    frame.rounding = 6.0f;
    frame.inner_margin = gui::Margin::same(2.0f);
    // The labels carry the counts. Their order must match tabs below, since both are read at the
    // same index i.
    const std::string labels[] = {
        texts::kSourceAll.format(l, f.counts.total),
        texts::kSourceThirdParty.format(l, f.counts.third_party),
        texts::kSourcePlatform.format(l, texts::kBuiltInEffects(l), f.counts.platform),
    };
    const au::AuSourceFilter tabs[] = {au::AuSourceFilter::All, au::AuSourceFilter::ThirdParty,
                                       au::AuSourceFilter::Apple};
    row.framed(frame, [&](gui::Ui& inner) {
        inner.set_item_spacing({2.0f, 0.0f});
        // The count of 3 matches both arrays and the indexes used for drawn->source_tabs.
        for (std::size_t i = 0; i < 3; ++i) {
            const bool on = f.browser.source == tabs[i];
            gui::ButtonLook look;
            look.font = gui::FontId::proportional(11.0f);
            look.rounding = 4.0f;
            look.text_color = on ? p.text : p.text_muted;
            look.fill = on ? p.control : gui::Color::transparent();
            look.stroke = on ? p.border_strong : gui::Color::transparent();
            look.stroke_width = on ? 1.0f : 0.0f;
            const std::string salt = "au_source_" + std::to_string(i);
            const gui::Response r = inner.button(labels[i], look, salt);
            if (f.context.drawn != nullptr) {
                f.context.drawn->source_tabs[i] = r.rect;
                f.context.drawn->source_labels[i] = labels[i];
            }
            // A new source changes the row set, so the selection goes back to the top row.
            if (r.clicked) {
                f.browser.source = tabs[i];
                f.browser.selected = 0;
            }
        }
    });
}

void group_tabs(gui::Ui& row, Frame& f) {
    const ThemePalette& p = f.context.palette;
    const Language l = f.context.language;
    // Laid out from the right edge, so they read All, EQ, ... from the left.
    const std::pair<au::AuGroup, std::string_view> tabs[] = {
        {au::AuGroup::VoiceFx, texts::kGroupVoiceFx(l)},
        {au::AuGroup::Reverb, texts::kGroupReverb(l)},
        {au::AuGroup::Dynamics, texts::kGroupDynamics(l)},
        {au::AuGroup::Eq, texts::kGroupEq(l)},
        {au::AuGroup::All, texts::kGroupAll(l)},
    };
    // right_to_left places the first item at the right edge. That is why the array is listed in
    // reverse.
    row.right_to_left([&](gui::Ui& right) {
        right.set_item_spacing({3.0f, 0.0f});
        for (const auto& [group, label] : tabs) {
            const bool on = f.browser.group == group;
            gui::ButtonLook look;
            look.font = gui::FontId::proportional(10.5f);
            look.rounding = 4.0f;
            look.fill = on ? p.text : p.surface;
            look.stroke = on ? p.text : p.border;
            look.stroke_width = 1.0f;
            look.text_color = on ? label_on_text_fill(p) : p.text_muted;
            // The enum value gives both the widget salt and the index into drawn->group_tabs.
            const std::string salt = "au_group_" + std::to_string(static_cast<int>(group));
            const gui::Response r = right.button(label, look, salt);
            if (f.context.drawn != nullptr)
                f.context.drawn->group_tabs[static_cast<std::size_t>(group)] = r.rect;
            // Like the source tabs, a group change resets the selection to the first row.
            if (r.clicked) {
                f.browser.group = group;
                f.browser.selected = 0;
            }
        }
    });
}

// [SECTION] List ----------------------------------------------------------------

void scanning_notice(gui::Ui& ui, Frame& f, float height) {
    // Allocates the full list height at once, so the footer sits where a full list would put it.
    const gui::Vec2 size{ui.available_size().x, height};
    const gui::Rect area = ui.allocate_rect(size);
    ui.child(area, gui::Layout::top_down(), [&](gui::Ui& column) {
        column.add_space(28.0f);
        const float spinner = 18.0f;
        // The spinner child rect is centred on the area's middle, at the column's current y.
        column.child(gui::Rect::from_min_size({area.center().x - spinner / 2, column.cursor().y},
                                              {spinner, spinner}),
                     gui::Layout::top_down(), [&](gui::Ui& s) { s.spinner(spinner); });
        column.add_space(6.0f);
        const std::string text =
            texts::kScanningPlugins.format(f.context.language, native::kPluginFormatName);
        if (f.context.drawn != nullptr)
            f.context.drawn->notice = text;
        const gui::FontId font = column.gui().style().text.body;
        const gui::Vec2 t = column.gui().text_size(text, font);
        const gui::Rect r = column.allocate_rect({size.x, t.y});
        // The text is centred on the area's centre x and on r's centre y.
        column.painter().text({area.center().x, r.center().y}, gui::kCenterCenter, text, font,
                              f.context.palette.text_muted);
    });
}

void empty_notice(gui::Ui& list, Frame& f) {
    const Language l = f.context.language;
    list.add_space(kEmptyNoticeSpace);
    // The third-party message with the search path shows only when that tab is chosen and no
    // third-party effects exist at all. A search that filters every row away gets the general
    // no-match text.
    const std::string text =
        f.browser.source == au::AuSourceFilter::ThirdParty && f.counts.third_party == 0
            ? texts::kNoThirdPartyPlugins.format(l, native::kPluginFormatName,
                                                 native::plugin_search_path())
            : std::string(texts::kNoPluginsMatch(l));
    if (f.context.drawn != nullptr)
        f.context.drawn->notice = text;
    const gui::FontId font = gui::FontId::proportional(11.5f);
    const gui::Vec2 t = list.gui().text_size(text, font);
    const gui::Rect r = list.allocate_rect({list.available_size().x, t.y});
    list.painter().text(r.center(), gui::kCenterCenter, text, font, f.context.palette.text_faint);
    // Records the text's own width, centred in the row, rather than the full-width row rect.
    if (f.context.drawn != nullptr)
        f.context.drawn->notice_rect = {{r.center().x - t.x / 2, r.min.y},
                                        {r.center().x + t.x / 2, r.max.y}};
}

void card(gui::Ui& list, Frame& f, const au::AuBrowserEntry& row, std::size_t i, bool last,
          bool loaded) {
    const ThemePalette& p = f.context.palette;
    const Language l = f.context.language;
    const gui::Rect rect = list.allocate_rect({list.available_size().x, kCardHeight});
    // Scrolls only on frames with an Up or Down step, so hovering or scrolling with the wheel is
    // not pulled back to the selection.
    if (i == f.browser.selected && (f.keys.up || f.keys.down))
        list.scroll_to(rect);
    // Cards out of view take their room and nothing else.
    if (!rect.intersect(list.painter().clip_rect()).is_positive())
        return;
    // Only cards that are at least partly visible are recorded.
    if (f.context.drawn != nullptr)
        f.context.drawn->cards.push_back({i, rect, loaded});
    const au::AuEffectInfo& effect = *row.effect;
    // The id comes from the row index, so it belongs to a different effect once the filtering
    // changes.
    const gui::Response r =
        list.interact(rect, list.make_id(static_cast<std::uint64_t>(i)), gui::Sense::Click);
    // Hovering moves the selection, so arrow keys carry on from the row under the pointer.
    if (r.hovered)
        f.browser.selected = i;
    const bool highlighted = i == f.browser.selected || r.hovered;
    const gui::Painter painter = list.painter();
    if (highlighted) {
        painter.rect_filled(rect, 0.0f, p.hover);
        painter.rect_filled(gui::Rect::from_min_size(rect.min, {3.0f, rect.height()}), 0.0f,
                            p.accent);
    }
    if (!last) {
        painter.line({rect.min.x + 12.0f, rect.max.y}, {rect.max.x - 12.0f, rect.max.y}, 0.6f,
                     p.border);
    }

    // The badge, and the label and "Loaded" left of it.
    const gui::Rect badge =
        gui::Rect::from_center_size({rect.max.x - 42.0f, rect.center().y}, {62.0f, 22.0f});
    // The badge fill, stroke and text colour all follow the highlight state.
    painter.rect_filled(badge, 4.0f, highlighted ? p.accent : p.control);
    painter.rect_stroke(badge, 4.0f, 1.0f, highlighted ? p.accent : p.border);
    painter.text(badge.center(), gui::kCenterCenter, texts::kAddBadge(l),
                 gui::FontId::proportional(10.5f),
                 highlighted ? gui::Color::rgb(255, 255, 255) : p.text_muted);
    // The right-hand column is right-aligned, ending 10 points left of the badge.
    const float right = badge.min.x - 10.0f;
    const gui::Rect label = painter.text({right, rect.min.y + 13.0f}, gui::kRightCenter, row.label,
                                         gui::FontId::proportional(8.5f), p.text_faint);
    // text_end becomes the left edge of the label or of the Loaded mark, whichever is further
    // left, minus 8 points.
    float text_end = label.min.x - 8.0f;
    if (loaded) {
        const gui::Rect mark =
            painter.text({right, rect.max.y - 11.5f}, gui::kRightCenter, texts::kLoaded(l),
                         gui::FontId::proportional(9.5f), p.green);
        text_end = std::min(text_end, mark.min.x - 8.0f);
    }

    // Name and details, cut where the right-hand column begins.
    const gui::Painter left =
        painter.with_clip(gui::Rect{rect.min, {std::max(text_end, rect.min.x), rect.max.y}});
    left.text({rect.min.x + 14.0f, rect.min.y + 13.0f}, gui::kLeftCenter, effect.name,
              gui::FontId::proportional(12.5f), p.text);
    // Rows without a description show the plug-in format name in its place.
    const std::string detail =
        texts::kCardDetail.format(l, effect.manufacturer_name,
                                  row.description ? *row.description : native::kPluginFormatName);
    left.text({rect.min.x + 14.0f, rect.max.y - 11.5f}, gui::kLeftCenter, detail,
              gui::FontId::proportional(10.5f), p.text_faint);

    r.on_hover_text(list.gui(), texts::kCardHover.format(l, effect.name, effect.manufacturer_name,
                                                         native::kPluginFormatName,
                                                         au::au_component_key(effect),
                                                         texts::kClickToInsert(l)));
    // Only recorded here; the request is built after the whole list has been drawn.
    if (r.clicked)
        f.picked = &effect;
}

void framed_list(gui::Ui& ui, Frame& f, const std::vector<au::AuBrowserEntry>& rows,
                 const AuChainCodes& codes, float height) {
    const ThemePalette& p = f.context.palette;
    gui::FrameStyle frame;
    frame.fill = p.base;
    frame.stroke = p.border;
    frame.stroke_width = 1.0f;
    frame.rounding = 6.0f;
    // No side margins, and 2 points above and below.
    frame.inner_margin = {0.0f, 0.0f, 2.0f, 2.0f};
    // The empty-list notice gets as much room under it as above, so it stands
    // in the middle of its box instead of on the box's bottom edge.
    const float content =
        rows.empty()
            ? 2 * kEmptyNoticeSpace + ui.gui().text_size("Ag", gui::FontId::proportional(11.5f)).y
            : static_cast<float>(rows.size()) * kCardHeight;
    // framed returns the outer rect, frame and margins included, which is stored as list_frame.
    const gui::Rect framed = ui.framed(frame, [&](gui::Ui& inner) {
        // The scroll area shrinks to its content when that is shorter than the height. For
        // example, 3 rows give 120 points even when the height is 464.
        const gui::Vec2 size{inner.available_size().x, std::min(content, height)};
        inner.scroll_area("au_browser_list", size, [&](gui::Ui& list) {
            list.set_item_spacing({0.0f, 0.0f});
            if (rows.empty()) {
                empty_notice(list, f);
                return;
            }
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The last flag drops the divider line under the final card.
                card(list, f, rows[i], i, i + 1 == rows.size(),
                     au_effect_loaded(*rows[i].effect, codes));
            }
        });
    });
    if (f.context.drawn != nullptr)
        f.context.drawn->list_frame = framed;
}

// [SECTION] Footer and frame ----------------------------------------------------

void footer(gui::Ui& ui, Frame& f) {
    const ThemePalette& p = f.context.palette;
    const Language l = f.context.language;
    ui.horizontal([&](gui::Ui& row) {
        // Recomputed every frame, so a renamed or deleted track shows at once.
        const std::string target = au_browser_target_text(l, f.context.project, f.browser.target);
        bold_label(row, target, gui::FontId::proportional(10.5f), p.text_muted);
        row.add_space(8.0f);
        // The checkbox writes open_ui_on_add in place, and au_add_request copies it into the
        // request.
        const gui::Response check = row.checkbox(texts::kOpenUiOnAdd(l), f.browser.open_ui_on_add,
                                                 gui::FontId::proportional(11.0f));
        if (f.context.drawn != nullptr) {
            f.context.drawn->open_ui_check_box = check.rect;
            f.context.drawn->target = target;
        }
        // The key hint is right-aligned in the rest of the footer row.
        row.right_to_left([&](gui::Ui& right) {
            right.label(texts::kBrowserKeyHint(l), gui::FontId::proportional(9.0f), p.text_faint);
        });
    });
}

}  // namespace

void draw_au_browser(gui::Ui& ui, AudioUnitsModal& browser, const AuBrowserContext& context,
                     ModalFlags& flags) {
    // The keys are taken once from this frame's key events, and picked starts empty.
    Frame f{browser, context, flags, au_browser_keys(ui.gui().input().key_events), {}, nullptr};
    // Cleared every frame, so rects from earlier frames or hidden widgets don't linger.
    if (context.drawn != nullptr)
        *context.drawn = AuBrowserDrawn{};
    // Without an effect list, the counts stay zero.
    if (context.effects)
        f.counts = au::count_au_sources(*context.effects);

    // 1. Escape closes, after this frame is drawn.
    if (f.keys.escape)
        flags.close = true;
    // 2. A changed search text starts again at the first row.
    const std::string search_before = browser.search;
    // The search row may clear the search or raise the rescan flag.
    search_row(ui, f);
    if (browser.search != search_before)
        browser.selected = 0;
    // 3. Tabs between two spaces, then a line.
    ui.add_space(6.0f);
    ui.horizontal([&](gui::Ui& row) {
        source_tabs(row, f);
        group_tabs(row, f);
    });
    ui.add_space(6.0f);
    ui.separator();
    // 4-5. The list, or the notice while a scan runs.
    const AuChainCodes codes = target_chain_codes(context.project, browser.target);
    const float height = au_browser_list_height(ui.available_size().y);
    // A running scan takes precedence over the list, even when an effect list is present.
    if (context.scan_running) {
        scanning_notice(ui, f, height);
    } else if (context.effects) {
        const std::vector<au::AuBrowserEntry> rows =
            au_browser_rows_for(*context.effects, browser, context.language);
        // Stepping first clamps the index to the new row count, so the Enter lookup below stays in
        // range.
        browser.selected = step_au_selection(browser.selected, rows.size(), f.keys);
        // Enter picks the row selected after this frame's step. A card click during framed_list
        // assigns later, so the click wins.
        if (f.keys.enter && !rows.empty())
            f.picked = rows[browser.selected].effect;
        framed_list(ui, f, rows, codes, height);
    }
    // 6. A picked card or Enter asks for the effect and closes.
    if (f.picked != nullptr) {
        // The request uses the browser's target and checkbox state as they are at this point in
        // the frame.
        flags.add = au_add_request(*f.picked, browser);
        flags.close = true;
    }
    // 7.
    ui.add_space(6.0f);
    // The footer comes last, under the list or the notice.
    footer(ui, f);
}

}  // namespace quillet::ui
