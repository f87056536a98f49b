/*
 * Tests the property-list form of AuStateDocument: an exact round trip through the binary form,
 * reading hand-written XML, and refusal of malformed or oversized documents. The second half
 * builds binary property lists byte by byte with bplist, so it can make shapes no encoder writes:
 * deep nesting, shared objects that expand, self-reference and a broken trailer. Each such shape
 * goes through plist_shape_is_safe and through the decoder, and the decoder must refuse it or read
 * it without crashing. A last case puts a NUL inside a dictionary key and checks that the other
 * key is still found.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "au_host/plist_shape.hpp"
#include "quillet/native/au_state_document.hpp"

namespace quillet::native {
namespace {

// Copies each character as one byte, which is how the XML cases become decoder input.
std::vector<std::uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(native, state_document_round_trips_through_a_binary_property_list) {
    AuStateDocument doc;
    doc.plugin_uri = "urn:quillet:test:probe";
    // The decoded document must compare equal to this one, so a value as small as -1e-30 and a
    // property with empty data must both survive unchanged.
    doc.controls = {{"gain", 0.5}, {"capture", 0.0}, {"odd", -1e-30}};
    doc.properties = {{"urn:k1", "urn:t1", 3, {0, 1, 2, 255}}, {"urn:k2", "urn:t2", 0, {}}};
    const auto encoded = encode_au_state_document(doc);
    ASSERT_TRUE(encoded);
    ASSERT_GE(encoded->size(), 8u);
    // The encoder must write the binary form, whose first eight bytes are the bplist00 magic.
    EXPECT_EQ(std::string(encoded->begin(), encoded->begin() + 8), "bplist00");
    const auto decoded = decode_au_state_document(*encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, doc);
}

TEST(native, state_document_accepts_xml_property_lists) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\"><dict><key>plugin</key><string>urn:x</string>"
        "<key>controls</key><array>"
        "<dict><key>symbol</key><string>gain</string><key>value</key><real>1.5</real></dict>"
        "<dict><key>symbol</key><string>steps</string><key>value</key><integer>-3</integer>"
        "</dict></array></dict></plist>";
    const auto doc = decode_au_state_document(bytes_of(xml));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->plugin_uri, "urn:x");
    ASSERT_EQ(doc->controls.size(), 2u);
    // An integer element is read as a double, so -3 becomes -3.0 and a control value may be either
    // kind of number.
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
    // Each case breaks exactly one requirement; the flags case uses 4294967296, one past the
    // largest 32-bit value.
    const Case cases[] = {
        {"empty", {}},
        {"not a property list", bytes_of("hello")},
        {"root is an array", xml("<array><string>urn:x</string></array>")},
        {"no plugin", xml("<dict><key>controls</key><array/></dict>")},
        {"plugin not a string", xml("<dict><key>plugin</key><integer>1</integer></dict>")},
        {"empty plugin", xml("<dict><key>plugin</key><string></string></dict>")},
        {"controls not an array",
         xml("<dict><key>plugin</key><string>u</string><key>controls</key><dict/></dict>")},
        {"control not a number",
         xml("<dict><key>plugin</key><string>u</string><key>controls</key><array><dict>"
             "<key>symbol</key><string>g</string><key>value</key><string>1</string>"
             "</dict></array></dict>")},
        {"control without a symbol",
         xml("<dict><key>plugin</key><string>u</string><key>controls</key><array><dict>"
             "<key>value</key><real>1</real></dict></array></dict>")},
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

    // One byte over kMaxAuStateBytes, made of spaces, must be refused on its size alone.
    std::vector<std::uint8_t> huge(kMaxAuStateBytes + 1, ' ');
    EXPECT_FALSE(decode_au_state_document(huge));
}

}  // namespace
}  // namespace quillet::native

namespace quillet::native {
namespace {

// A binary property list from raw objects (references one byte wide), laid out
// in order with a four-byte offset table.
std::vector<std::uint8_t> bplist(const std::vector<std::vector<std::uint8_t>>& objects,
                                 unsigned ref_size = 1) {
    // The layout is the eight-byte header, the objects in order, the offset table and the 32-byte
    // trailer.
    std::vector<std::uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint32_t> offsets;
    for (const auto& o : objects) {
        // Each offset is measured from the start of the file and later written as four big-endian
        // bytes.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), o.begin(), o.end());
    }
    const std::uint64_t table = out.size();
    for (std::uint32_t off : offsets) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(off >> s));
    }
    auto be64 = [&](std::uint64_t v) {
        for (int s = 56; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    // Six unused trailer bytes, then an offset size of 4 and the reference size, then three
    // big-endian 64-bit fields: object count, top object 0 and offset-table start.
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 4, static_cast<std::uint8_t>(ref_size)});
    be64(objects.size());
    be64(0);
    be64(table);
    return out;
}

// Writes v big-endian in size bytes; for example v = 0x0102 with size 2 gives 0x01, 0x02.
std::vector<std::uint8_t> ref_bytes(std::uint64_t v, unsigned size) {
    std::vector<std::uint8_t> out;
    for (int i = static_cast<int>(size) - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return out;
}

// Arrays nested `depth` deep, each holding `fanout` references to the next.
std::vector<std::uint8_t> nested_arrays(std::size_t depth, unsigned fanout) {
    // References must be wide enough for depth + 1 object indices: depth 10 gives 1 byte, depth
    // 100000 gives 4, since 100001 is not below 65536.
    const unsigned ref_size = depth + 1 < 256 ? 1 : depth + 1 < 65536 ? 2 : 4;
    std::vector<std::vector<std::uint8_t>> objects;
    for (std::size_t i = 0; i < depth; ++i) {
        // The low nibble of the 0xA0 array marker holds the element count, so fanout must stay
        // below 16.
        std::vector<std::uint8_t> o = {static_cast<std::uint8_t>(0xA0 | fanout)};
        for (unsigned k = 0; k < fanout; ++k) {
            // Every reference of object i points at object i + 1, so with fanout 2 the objects are
            // shared and a full walk visits 2^depth nodes.
            const auto r = ref_bytes(i + 1, ref_size);
            o.insert(o.end(), r.begin(), r.end());
        }
        objects.push_back(o);
    }
    // The innermost object is an empty array, which ends the chain.
    objects.push_back({0xA0});
    return bplist(objects, ref_size);
}

TEST(native, plist_shape_bounds_nesting_sharing_and_cycles) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool safe;
    };
    std::string deep_xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // 100000 opening array tags with none closed; the shape check must refuse this depth without
    // recursing through it.
    for (int i = 0; i < 100000; ++i)
        deep_xml += "<array>";
    std::string flat_xml =
        "<plist><array><dict><key>a</key><array/></dict><array>"
        "<dict/></array></array></plist>";
    auto broken = nested_arrays(3, 1);
    // The trailer is the last 32 bytes, so size - 26 is its seventh byte, the offset size, which
    // is set to 0 here.
    broken[broken.size() - 26] = 0;  // offset size 0
    const Case cases[] = {
        {"shallow nesting", nested_arrays(10, 1), true},
        {"nesting past the bound", nested_arrays(40, 1), false},
        {"nesting that overflows libplist's stack", nested_arrays(100000, 1), false},
        {"moderate sharing", nested_arrays(10, 2), true},
        {"sharing that expands past the bound", nested_arrays(25, 2), false},
        {"an array holding itself", bplist({{0xA1, 0x00}}), false},
        {"a broken trailer", broken, false},
        {"a reference past the objects", bplist({{0xA1, 0x05}}), false},
        {"XML nested past the bound", {deep_xml.begin(), deep_xml.end()}, false},
        {"XML of ordinary shape", {flat_xml.begin(), flat_xml.end()}, true},
    };
    for (const auto& c : cases) {
        // The shape verdict is compared case by case, while the decoder is expected to refuse
        // every one of these, since none is a state document.
        EXPECT_EQ(plist_shape_is_safe(c.bytes), c.safe) << c.what;
        // Refused or not a state document: either way no crash.
        EXPECT_FALSE(decode_au_state_document(c.bytes)) << c.what;
    }
}

TEST(native, state_document_with_a_nul_in_a_dictionary_key_is_read_safely) {
    // Root dictionary {"plu\0gin": "x", "plugin": "urn:x"}: libplist aborts when
    // such a dictionary is iterated, so the decoder only looks keys up.
    const auto bytes = bplist({
        {0xD2, 1, 2, 3, 4},
        {0x57, 'p', 'l', 'u', 0, 'g', 'i', 'n'},
        {0x56, 'p', 'l', 'u', 'g', 'i', 'n'},
        {0x51, 'x'},
        {0x55, 'u', 'r', 'n', ':', 'x'},
    });
    // Dictionary marker 0xD2 holds two pairs: keys are objects 1 and 2, values objects 3 and 4;
    // 0x57, 0x56, 0x51 and 0x55 are ASCII strings of 7, 6, 1 and 5 bytes.
    ASSERT_TRUE(plist_shape_is_safe(bytes));
    const auto doc = decode_au_state_document(bytes);
    ASSERT_TRUE(doc);
    // The lookup of the NUL-free key finds its value, urn:x.
    EXPECT_EQ(doc->plugin_uri, "urn:x");
}

}  // namespace
}  // namespace quillet::native
