// Interface texts in the five interface languages.
//
// A `LocalizedText` is a constant row of five UTF-8 forms indexed by `Language`,
// kept as five pointers and five byte lengths (no form is longer than 255 bytes;
// the compiler refuses a longer one). Texts with arguments are
// `LocalizedTemplate`s: one libfmt template per language, each placing the
// arguments its own way. Lookups never allocate; only texts that outlive the
// frame (the status line) are copied.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

namespace detail {
// A language value outside the five takes the last (Korean) form.
constexpr std::size_t form_index(Language language) {
    const auto i = static_cast<std::size_t>(language);
    return i < 5 ? i : 4;
}
}  // namespace detail

class LocalizedText {
  public:
    consteval LocalizedText(std::string_view vi, std::string_view en, std::string_view ja,
                            std::string_view zh, std::string_view ko) {
        const std::array<std::string_view, 5> forms{vi, en, ja, zh, ko};
        for (std::size_t i = 0; i < 5; ++i) {
            if (forms[i].size() > 255)
                throw "a localised form is longer than 255 bytes";
            text_[i] = forms[i].data();
            length_[i] = static_cast<std::uint8_t>(forms[i].size());
        }
    }
    // Every language shows the same text.
    consteval explicit LocalizedText(std::string_view all)
        : LocalizedText(all, all, all, all, all) {}

    constexpr std::string_view operator()(Language language) const {
        const std::size_t i = detail::form_index(language);
        return {text_[i], length_[i]};
    }

  private:
    std::array<const char*, 5> text_{};
    std::array<std::uint8_t, 5> length_{};
};

class LocalizedTemplate {
  public:
    consteval LocalizedTemplate(std::string_view vi, std::string_view en, std::string_view ja,
                                std::string_view zh, std::string_view ko)
        : forms_{vi, en, ja, zh, ko} {}
    consteval explicit LocalizedTemplate(std::string_view all)
        : LocalizedTemplate(all, all, all, all, all) {}

    constexpr std::string_view operator()(Language language) const {
        return forms_[detail::form_index(language)];
    }

    // The template of `language` filled with the arguments. The templates are
    // the program's own constants; outside text only ever arrives as an argument.
    template <class... Args>
    std::string format(Language language, Args&&... args) const {
        return fmt::format(fmt::runtime((*this)(language)), std::forward<Args>(args)...);
    }

  private:
    std::array<std::string_view, 5> forms_;
};

// The index of every text, for the tests that check each form's glyphs and
// each template's arguments.
struct TemplateEntry {
    const LocalizedTemplate* text;
    // One letter per argument, in order: 's' a text, 'f' a float, 'u' a count,
    // 'h' a text some languages leave out, 'i' a signed number.
    std::string_view argument_kinds;
};
std::span<const LocalizedText* const> localized_text_catalogue();
std::span<const TemplateEntry> localized_template_catalogue();
// Texts drawn as they are in every language outside the tables (the cheat
// sheet's keys texts), for the same checks; shown through `linux_key_text`.
std::span<const std::string_view> fixed_text_catalogue();

}  // namespace quillet::ui
