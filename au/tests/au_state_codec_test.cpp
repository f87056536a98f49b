/*
 * Tests the base64 text form of saved plug-in state and the wording of a creation error. Random
 * bytes of every length from 0 to 69 must survive encoding and decoding. A table fixes which texts
 * decoding accepts and which it refuses. Two further checks cover line-wrapped text and a size
 * limit taken from the native state document.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "quillet/au/au_error.hpp"
#include "quillet/au/au_state_codec.hpp"
#include "quillet/native/au_state_document.hpp"

namespace quillet::au {
namespace {

std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(au, state_text_round_trips_every_length) {
    // A fixed seed gives the same bytes on every run, so a failing length can be reproduced.
    std::mt19937 rng(7);
    for (std::size_t n = 0; n < 70; ++n) {
        std::vector<std::uint8_t> data(n);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(rng());
        const std::string text = encode_state_b64(data);
        // Every started group of three bytes becomes four characters; for example n = 4 gives (4 +
        // 2) / 3 * 4 = 8, the last group padded.
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        const auto back = decode_state_b64(text);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, data) << n;
    }
    EXPECT_EQ(encode_state_b64(bytes("Man")), "TWFu");
    EXPECT_EQ(encode_state_b64(bytes("Ma")), "TWE=");
    EXPECT_EQ(encode_state_b64(bytes("M")), "TQ==");
}

TEST(au, state_text_decoding_rules) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> decoded;
    };
    // A missing `decoded` means the text must be refused.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"only white space", " \t\r\n\f", ""},
        {"plain", "TWFu", "Man"},
        {"padded one", "TQ==", "M"},
        {"padded two", "TWE=", "Ma"},
        {"white space anywhere", " T W\tF\nu\r\n", "Man"},
        {"padded group inside the text", "TQ==TWFu", "MMan"},
        {"five characters", "TWFuT", std::nullopt},
        {"character outside the alphabet", "TW-u", std::nullopt},
        {"pad then data", "AB=C", std::nullopt},
        {"pad in second place", "A===", std::nullopt},
        {"pad in first place", "=AAA", std::nullopt},
        {"vertical tab is not white space", "TW\vFu", std::nullopt},
        {"NUL byte", std::string("TW\0Fu", 5), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = decode_state_b64(c.text);
        if (!c.decoded) {
            EXPECT_FALSE(got) << c.what;
        } else {
            ASSERT_TRUE(got) << c.what;
            EXPECT_EQ(std::string(got->begin(), got->end()), *c.decoded) << c.what;
        }
    }
}

TEST(au, state_text_with_line_breaks_every_76_characters_decodes_as_without) {
    std::vector<std::uint8_t> data(500);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    const std::string flat = encode_state_b64(data);
    std::string wrapped;
    // Breaking the text every 76 characters with CRLF must not change what it decodes to.
    for (std::size_t i = 0; i < flat.size(); i += 76)
        wrapped += flat.substr(i, 76) + "\r\n";
    EXPECT_EQ(decode_state_b64(wrapped), decode_state_b64(flat));
    EXPECT_EQ(*decode_state_b64(wrapped), data);
}

TEST(au, state_text_over_sixteen_mebibytes_is_refused) {
    const std::size_t limit = native::kMaxAuStateBytes;
    // Each "AAAA" group decodes to three bytes, so limit / 3 + 1 groups give 1 to 3 bytes more
    // than the limit.
    std::string text((limit / 3 + 1) * 4, 'A');  // decodes to just over the limit
    EXPECT_FALSE(decode_state_b64(text));
    // limit / 3 groups give 3 * (limit / 3) bytes, never more than the limit.
    text.resize(limit / 3 * 4);  // just under
    auto ok = decode_state_b64(text);
    ASSERT_TRUE(ok);
    EXPECT_LE(ok->size(), limit);
}

TEST(au, error_text) {
    const auto e = AuError::create_failed("LV2 plugin không tồn tại trên máy này.");
    EXPECT_EQ(e.to_string(), "Không thể khởi tạo LV2: LV2 plugin không tồn tại trên máy này.");
    // Formatting through fmt must give the same text as to_string.
    EXPECT_EQ(fmt::format("{}", e), e.to_string());
}

}  // namespace
}  // namespace quillet::au
