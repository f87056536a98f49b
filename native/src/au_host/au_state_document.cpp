/*
 * Converts an AuStateDocument to and from a binary property list with libplist. Encoding builds a
 * root dictionary holding "plugin", a "controls" array of {symbol, value} dictionaries and a
 * "properties" array of {key, type, flags, value} dictionaries, then serialises it to binary.
 * Decoding checks the size and plist_shape_is_safe before libplist parses anything, then reads
 * every dictionary only by these known keys through string_of and number_of. Any mismatch rejects
 * the whole document, and both lists keep their order.
 */
#include "quillet/native/au_state_document.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "au_host/error_text.hpp"
#include "au_host/plist_shape.hpp"
#include "quillet/base/utf8.hpp"

namespace quillet::native {
namespace {

// These key names are shared by the encoder and the decoder, so renaming one makes saved documents
// unreadable.
constexpr const char* kKeyPlugin = "plugin";
constexpr const char* kKeyControls = "controls";
constexpr const char* kKeyProperties = "properties";
constexpr const char* kKeySymbol = "symbol";
constexpr const char* kKeyKey = "key";
constexpr const char* kKeyType = "type";
constexpr const char* kKeyFlags = "flags";
constexpr const char* kKeyValue = "value";

// Freeing the root frees the whole tree, because items added with plist_dict_set_item or
// plist_array_append_item belong to their parent.
struct PlistDeleter {
    void operator()(void* node) const noexcept { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Gives nullopt for a null node or any node type other than string. The length comes from libplist
// rather than strlen, which is what lets an embedded NUL be seen and refused.
std::optional<std::string> string_of(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    std::uint64_t length = 0;
    const char* p = plist_get_string_ptr(node, &length);
    if (p == nullptr)
        return std::nullopt;
    // URIs and port symbols are UTF-8 without NUL; anything else cannot be
    // written back, and a NUL would cut the text short as a C string.
    const std::string_view text(p, static_cast<std::size_t>(length));
    if (text.find('\0') != std::string_view::npos || !base::is_valid_utf8(text))
        return std::nullopt;
    return std::string(text);
}

// Accepts real and unsigned-integer nodes only, so booleans, strings and data are refused.
// Integers are reinterpreted as signed: 0xFFFFFFFFFFFFFFFD becomes -3 and then -3.0, so any value
// of 2^63 or more comes back negative.
std::optional<double> number_of(plist_t node) {
    if (node == nullptr)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_REAL: {
            double v = 0.0;
            plist_get_real_val(node, &v);
            return v;
        }
        case PLIST_UINT: {
            std::uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // Negative integers are stored as their 64-bit two's complement.
            return static_cast<double>(static_cast<std::int64_t>(v));
        }
        default:
            return std::nullopt;
    }
}

// Controls are an array of {symbol, value} rather than a dictionary keyed by
// symbol: libplist aborts when it iterates a dictionary whose key holds a NUL
// byte, so untrusted dictionaries are only ever read by known keys.
bool read_controls(plist_t array, std::vector<AuStateControl>& out) {
    // A single bad item makes the whole array fail, and so does an empty symbol. Duplicate symbols
    // are kept as they are. Items read before a failure stay in out, but the decoder throws the
    // whole document away on false.
    if (plist_get_node_type(array) != PLIST_ARRAY)
        return false;
    const std::uint32_t n = plist_array_get_size(array);
    for (std::uint32_t i = 0; i < n; ++i) {
        plist_t item = plist_array_get_item(array, i);
        if (item == nullptr || plist_get_node_type(item) != PLIST_DICT)
            return false;
        auto symbol = string_of(plist_dict_get_item(item, kKeySymbol));
        const auto value = number_of(plist_dict_get_item(item, kKeyValue));
        if (!symbol || symbol->empty() || !value)
            return false;
        out.push_back(AuStateControl{std::move(*symbol), *value});
    }
    return true;
}

// Each item needs non-empty key and type strings, an unsigned-integer flags node and a data value
// node. Any other type in any of these rejects the array.
bool read_properties(plist_t array, std::vector<AuStateProperty>& out) {
    if (plist_get_node_type(array) != PLIST_ARRAY)
        return false;
    const std::uint32_t n = plist_array_get_size(array);
    for (std::uint32_t i = 0; i < n; ++i) {
        plist_t item = plist_array_get_item(array, i);
        if (item == nullptr || plist_get_node_type(item) != PLIST_DICT)
            return false;
        auto key = string_of(plist_dict_get_item(item, kKeyKey));
        auto type = string_of(plist_dict_get_item(item, kKeyType));
        plist_t flags = plist_dict_get_item(item, kKeyFlags);
        plist_t value = plist_dict_get_item(item, kKeyValue);
        if (!key || !type || key->empty() || type->empty())
            return false;
        if (flags == nullptr || plist_get_node_type(flags) != PLIST_UINT)
            return false;
        if (value == nullptr || plist_get_node_type(value) != PLIST_DATA)
            return false;
        std::uint64_t flag_bits = 0;
        plist_get_uint_val(flags, &flag_bits);
        // Flags must fit the 32-bit field: 0xFFFFFFFF passes, while 0x100000000 rejects the item
        // rather than being cut down.
        if (flag_bits > 0xFFFFFFFFu)
            return false;
        std::uint64_t length = 0;
        const char* data = plist_get_data_ptr(value, &length);
        // Each value is capped at kMaxAuStateBytes on its own. Zero-length data is accepted and
        // gives an empty value.
        if (length > kMaxAuStateBytes || (data == nullptr && length != 0))
            return false;
        AuStateProperty p;
        p.key = std::move(*key);
        p.type = std::move(*type);
        p.flags = static_cast<std::uint32_t>(flag_bits);
        p.value.assign(reinterpret_cast<const std::uint8_t*>(data),
                       reinterpret_cast<const std::uint8_t*>(data) + length);
        out.push_back(std::move(p));
    }
    return true;
}

}  // namespace

// Strings go in through c_str, so any text after an embedded NUL is dropped. Both arrays are
// always written, even when empty. Control values are always stored as reals, which number_of
// reads back.
std::optional<std::vector<std::uint8_t>> encode_au_state_document(const AuStateDocument& doc) {
    PlistPtr root(plist_new_dict());
    if (!root)
        return std::nullopt;
    plist_dict_set_item(root.get(), kKeyPlugin, plist_new_string(doc.plugin_uri.c_str()));
    plist_t controls = plist_new_array();
    for (const auto& c : doc.controls) {
        plist_t item = plist_new_dict();
        plist_dict_set_item(item, kKeySymbol, plist_new_string(c.symbol.c_str()));
        plist_dict_set_item(item, kKeyValue, plist_new_real(c.value));
        plist_array_append_item(controls, item);
    }
    plist_dict_set_item(root.get(), kKeyControls, controls);
    plist_t properties = plist_new_array();
    for (const auto& p : doc.properties) {
        plist_t item = plist_new_dict();
        plist_dict_set_item(item, kKeyKey, plist_new_string(p.key.c_str()));
        plist_dict_set_item(item, kKeyType, plist_new_string(p.type.c_str()));
        plist_dict_set_item(item, kKeyFlags, plist_new_uint(p.flags));
        plist_dict_set_item(
            item, kKeyValue,
            plist_new_data(reinterpret_cast<const char*>(p.value.data()), p.value.size()));
        plist_array_append_item(properties, item);
    }
    plist_dict_set_item(root.get(), kKeyProperties, properties);

    // Failure shows as a null or empty buffer, and a non-null empty buffer is still handed back to
    // libplist to free.
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    if (bytes == nullptr || length == 0) {
        if (bytes != nullptr)
            plist_to_bin_free(bytes);
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(reinterpret_cast<std::uint8_t*>(bytes),
                                  reinterpret_cast<std::uint8_t*>(bytes) + length);
    plist_to_bin_free(bytes);
    // Checked after serialising, so the encoder never returns bytes that decode_au_state_document
    // would refuse for their size.
    if (out.size() > kMaxAuStateBytes)
        return std::nullopt;
    return out;
}

std::optional<AuStateDocument> decode_au_state_document(std::span<const std::uint8_t> bytes) {
    // Size is checked first, which also keeps the uint32_t cast below from truncating, since 16
    // MiB fits. The shape check runs before plist_from_memory so that libplist only parses input
    // already screened.
    if (bytes.empty() || bytes.size() > kMaxAuStateBytes)
        return std::nullopt;
    if (!plist_shape_is_safe(bytes))
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::uint32_t>(bytes.size()), &parsed);
    PlistPtr root(parsed);
    // A failed parse leaves parsed null, which lands here. So does a root of any type other than a
    // dictionary.
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;

    AuStateDocument doc;
    auto uri = string_of(plist_dict_get_item(root.get(), kKeyPlugin));
    if (!uri || uri->empty())
        return std::nullopt;
    doc.plugin_uri = std::move(*uri);
    // A missing "controls" or "properties" key gives an empty list. A key that is present with the
    // wrong type, or with any bad item, rejects the document.
    if (plist_t controls = plist_dict_get_item(root.get(), kKeyControls)) {
        if (!read_controls(controls, doc.controls))
            return std::nullopt;
    }
    if (plist_t properties = plist_dict_get_item(root.get(), kKeyProperties)) {
        if (!read_properties(properties, doc.properties))
            return std::nullopt;
    }
    return doc;
}

}  // namespace quillet::native
