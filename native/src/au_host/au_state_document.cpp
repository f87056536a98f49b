#include "quillet/native/au_state_document.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quillet::native {
namespace {

constexpr const char* kKeyPlugin = "plugin";
constexpr const char* kKeyControls = "controls";
constexpr const char* kKeyProperties = "properties";
constexpr const char* kKeyKey = "key";
constexpr const char* kKeyType = "type";
constexpr const char* kKeyFlags = "flags";
constexpr const char* kKeyValue = "value";

struct PlistDeleter {
    void operator()(void* node) const noexcept { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::optional<std::string> string_of(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    std::uint64_t length = 0;
    const char* p = plist_get_string_ptr(node, &length);
    if (p == nullptr)
        return std::nullopt;
    // URIs and port symbols never hold a NUL; one here would cut the text short
    // wherever it is used as a C string.
    if (std::memchr(p, '\0', static_cast<std::size_t>(length)) != nullptr)
        return std::nullopt;
    return std::string(p, static_cast<std::size_t>(length));
}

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

bool read_controls(plist_t dict, std::vector<AuStateControl>& out) {
    if (plist_get_node_type(dict) != PLIST_DICT)
        return false;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    if (iter == nullptr)
        return plist_dict_get_size(dict) == 0;
    bool ok = true;
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, iter, &key, &value);
        if (value == nullptr) {
            std::free(key);
            break;
        }
        const auto number = number_of(value);
        if (key == nullptr || !number) {
            ok = false;
        } else {
            out.push_back(AuStateControl{key, *number});
        }
        std::free(key);
        if (!ok)
            break;
    }
    std::free(iter);
    return ok;
}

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
        if (flag_bits > 0xFFFFFFFFu)
            return false;
        std::uint64_t length = 0;
        const char* data = plist_get_data_ptr(value, &length);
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

std::optional<std::vector<std::uint8_t>> encode_au_state_document(const AuStateDocument& doc) {
    PlistPtr root(plist_new_dict());
    if (!root)
        return std::nullopt;
    plist_dict_set_item(root.get(), kKeyPlugin, plist_new_string(doc.plugin_uri.c_str()));
    plist_t controls = plist_new_dict();
    for (const auto& c : doc.controls) {
        plist_dict_set_item(controls, c.symbol.c_str(), plist_new_real(c.value));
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
    if (out.size() > kMaxAuStateBytes)
        return std::nullopt;
    return out;
}

std::optional<AuStateDocument> decode_au_state_document(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kMaxAuStateBytes)
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::uint32_t>(bytes.size()), &parsed);
    PlistPtr root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;

    AuStateDocument doc;
    auto uri = string_of(plist_dict_get_item(root.get(), kKeyPlugin));
    if (!uri || uri->empty())
        return std::nullopt;
    doc.plugin_uri = std::move(*uri);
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
