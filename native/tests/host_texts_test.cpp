// Error texts written into caller buffers, display-name splitting and the
// derived four-character codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "au_host/error_text.hpp"
#include "au_host/lv2/four_char_code.hpp"
#include "au_host/lv2/lv2_world.hpp"

namespace quillet::native {
namespace {

TEST(native, error_text_fits_the_callers_buffer) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    write_error_text(buffer, 1, "abc");
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');

    write_error_text(buffer, 4, "abcdef");
    EXPECT_STREQ(buffer, "abc");
    write_error_text(buffer, sizeof buffer, "ab");
    EXPECT_STREQ(buffer, "ab");

    write_error_text(nullptr, 8, "abc");  // nothing to write into, nothing happens
    std::memset(buffer, 'x', sizeof buffer);
    write_error_text(buffer, 0, "abc");
    EXPECT_EQ(buffer[0], 'x');

    char wide[64];
    write_error_text(wide, sizeof wide, "bad \xC3\x28 text");
    EXPECT_STREQ(wide, "Unknown LV2 error");
    // A multi-byte character may be cut at the end of a small buffer.
    write_error_text(buffer, 3, "\xE1\xBA\xBF!");
    EXPECT_EQ(std::strlen(buffer), 2u);
}

TEST(native, display_name_split) {
    struct Case {
        const char* display;
        const char* name;
        const char* maker;
    };
    const std::uint32_t subtype = 0x61627364;       // "absd"
    const std::uint32_t manufacturer = 0x4D616B72;  // "Makr"
    const Case cases[] = {
        {"Steve Harris: Simple amplifier", "Simple amplifier", "Steve Harris"},
        {"A: B: C", "B: C", "A"},
        {"No separator", "No separator", "Makr"},
        {"Maker: ", "absd", "Maker"},
        {"", "absd", "Makr"},
        {"Colon:without space", "Colon:without space", "Makr"},
    };
    for (const auto& c : cases) {
        const auto split = lv2::split_display_name(c.display, subtype, manufacturer);
        EXPECT_EQ(split.name, c.name) << c.display;
        EXPECT_EQ(split.maker, c.maker) << c.display;
    }
}

TEST(native, derived_codes_are_fixed_and_printable) {
    // Pinned: projects saved today must find the same plug-in tomorrow.
    EXPECT_EQ(
        lv2::four_char_text(lv2::derive_four_char_code("http://plugin.org.uk/swh-plugins/amp")),
        "fVsa");
    EXPECT_EQ(lv2::four_char_text(lv2::derive_four_char_code("Steve Harris")), "RSyX");
    EXPECT_NE(lv2::derive_four_char_code("x", 0), lv2::derive_four_char_code("x", 1));
    // This text hashes to 'appl', the code of the platform's own effects, which
    // no LV2 plug-in may claim.
    EXPECT_EQ(lv2::four_char_text(lv2::derive_four_char_code("maker 63389154")), "appm");
    for (const char* text : {"", "a", "Steve Harris", "urn:quillet:test:probe"}) {
        const std::string code = lv2::four_char_text(lv2::derive_four_char_code(text));
        ASSERT_EQ(code.size(), 4u);
        for (char c : code)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << text;
    }
}

}  // namespace
}  // namespace quillet::native
