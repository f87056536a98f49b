// The UTF-8 helpers every module uses for outside text: strict validation,
// repair, counting, cutting at a character boundary and Unicode trimming.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "quillet/base/utf8.hpp"

namespace quillet::base {
namespace {

TEST(Utf8, ValidationIsStrict) {
    const struct {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"", true},
        {"Không thể khởi tạo", true},
        {"日本語 한국어", true},
        {"\xF0\x9F\x8E\xB5", true},  // U+1F3B5, four bytes
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last code point
        {std::string_view("a\0b", 3), true},
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong, three bytes
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE1\xBA", false},          // cut short
        {"\x80", false},              // continuation without a lead
        {"\xFF", false},
        {"ok \xC3\x28", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(std::string(c.text));
}

TEST(Utf8, RepairCountAndCut) {
    // Every byte that starts no valid sequence becomes one U+FFFD.
    const struct {
        std::string_view text;
        std::string_view repaired;
    } repairs[] = {
        {"plain", "plain"},
        {"Ổn định", "Ổn định"},
        {"a\xC3\x28z", "a\xEF\xBF\xBD(z"},
        {"\xE1\xBA", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& r : repairs) {
        EXPECT_EQ(replace_invalid_utf8(r.text), r.repaired);
        EXPECT_TRUE(is_valid_utf8(replace_invalid_utf8(r.text)));
    }

    EXPECT_EQ(count_code_points(""), 0u);
    EXPECT_EQ(count_code_points("abc"), 3u);
    EXPECT_EQ(count_code_points("Không"), 5u);
    EXPECT_EQ(count_code_points("日本語"), 3u);
    EXPECT_EQ(count_code_points("\xF0\x9F\x8E\xB5!"), 2u);

    const struct {
        std::string_view text;
        std::size_t max;
        std::string_view cut;
    } cuts[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 9, "abc"},
        {"日本語", 4, "日"},
        {"日本語", 6, "日本"},
        {"é", 1, ""},
        {"a\xF0\x9F\x8E\xB5", 4, "a"},
        {"", 0, ""},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(cut_utf8(c.text, c.max), c.cut) << c.text << " " << c.max;
}

TEST(Utf8, EncodesEveryLengthOfSequence) {
    const struct {
        char32_t code_point;
        std::string_view utf8;
    } cases[] = {
        {U'A', "A"},
        {U'đ', "\xC4\x91"},
        {U'語', "\xE8\xAA\x9E"},
        {U'\uE000', "\xEE\x80\x80"},
        {U'\U0001F3B5', "\xF0\x9F\x8E\xB5"},
        {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
    };
    std::string joined;
    for (const auto& c : cases) {
        std::string one;
        append_utf8(one, c.code_point);
        EXPECT_EQ(one, c.utf8) << static_cast<unsigned>(c.code_point);
        const Utf8Char back = decode_utf8(one, 0);
        EXPECT_EQ(back.code_point, c.code_point);
        EXPECT_EQ(back.length, one.size());
        append_utf8(joined, c.code_point);
    }
    EXPECT_EQ(count_code_points(joined), std::size(cases));
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
    const struct {
        std::string_view text;
        std::string_view trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"  Verse 1\n", "Verse 1"},
        {"\xE3\x80\x80名前\xE3\x80\x80", "名前"},  // ideographic space
        {"\xC2\xA0x\xE2\x80\xAF", "x"},            // no-break spaces
        {"a b", "a b"},
        {"\xE2\x80\x8B"
         "x",
         "\xE2\x80\x8B"
         "x"},                         // zero width space is no white space
        {"\xC0\xA0x", "\xC0\xA0x"},    // an overlong space is no space
        {"x \xE1\xBA", "x \xE1\xBA"},  // a broken end stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(trim_unicode_white_space(c.text), c.trimmed);
}

TEST(Utf8, LowerCasesPerCodePointWithoutALocale) {
    const struct {
        std::string_view text;
        std::string_view lower;
    } cases[] = {
        {"", ""},
        {"Pro-L 2", "pro-l 2"},
        {"ÉCOLE Ñ", "école ñ"},
        {"ΣΟΦΙΑ", "σοφια"},    // no final-sigma context: one code point at a time
        {"İ", "i"},            // the simple mapping, not a Turkish locale's
        {"ＡＢＣ", "ａｂｃ"},  // full-width letters have lower forms too
        {"名前 Ä", "名前 ä"},
        {"x\xC3(\xFF", "x\xC3(\xFF"},  // broken bytes stay as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_lower_utf8(c.text), c.lower) << c.text;
}

}  // namespace
}  // namespace quillet::base
