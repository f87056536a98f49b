#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quillet/native/au_state_document.hpp"

namespace quillet::native {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(native, state_document_round_trips_through_a_binary_property_list) {
    AuStateDocument doc;
    doc.plugin_uri = "urn:quillet:test:probe";
    doc.controls = {{"gain", 0.5}, {"capture", 0.0}, {"odd", -1e-30}};
    doc.properties = {{"urn:k1", "urn:t1", 3, {0, 1, 2, 255}}, {"urn:k2", "urn:t2", 0, {}}};
    const auto encoded = encode_au_state_document(doc);
    ASSERT_TRUE(encoded);
    ASSERT_GE(encoded->size(), 8u);
    EXPECT_EQ(std::string(encoded->begin(), encoded->begin() + 8), "bplist00");
    const auto decoded = decode_au_state_document(*encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, doc);
}

TEST(native, state_document_accepts_xml_property_lists) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\"><dict><key>plugin</key><string>urn:x</string>"
        "<key>controls</key><dict><key>gain</key><real>1.5</real>"
        "<key>steps</key><integer>-3</integer></dict></dict></plist>";
    const auto doc = decode_au_state_document(bytes_of(xml));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->plugin_uri, "urn:x");
    ASSERT_EQ(doc->controls.size(), 2u);
    EXPECT_EQ(doc->controls[1].value, -3.0);
}

TEST(native, state_document_rejects_malformed_documents) {
    auto xml = [](const std::string& body) {
        return bytes_of("<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>");
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a property list", bytes_of("hello")},
        {"root is an array", xml("<array><string>urn:x</string></array>")},
        {"no plugin", xml("<dict><key>controls</key><dict/></dict>")},
        {"plugin not a string", xml("<dict><key>plugin</key><integer>1</integer></dict>")},
        {"empty plugin", xml("<dict><key>plugin</key><string></string></dict>")},
        {"controls not a dictionary",
         xml("<dict><key>plugin</key><string>u</string><key>controls</key><array/></dict>")},
        {"control not a number", xml("<dict><key>plugin</key><string>u</string><key>controls</key>"
                                     "<dict><key>g</key><string>1</string></dict></dict>")},
        {"property without data",
         xml("<dict><key>plugin</key><string>u</string><key>properties</key><array><dict>"
             "<key>key</key><string>k</string><key>type</key><string>t</string>"
             "<key>flags</key><integer>1</integer></dict></array></dict>")},
        {"property flags too large",
         xml("<dict><key>plugin</key><string>u</string><key>properties</key><array><dict>"
             "<key>key</key><string>k</string><key>type</key><string>t</string>"
             "<key>flags</key><integer>4294967296</integer><key>value</key><data>AA==</data>"
             "</dict></array></dict>")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decode_au_state_document(c.bytes)) << c.what;

    std::vector<std::uint8_t> huge(kMaxAuStateBytes + 1, ' ');
    EXPECT_FALSE(decode_au_state_document(huge));
}

}  // namespace
}  // namespace quillet::native
