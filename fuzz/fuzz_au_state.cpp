// The saved-state path of a plug-in slot as a project file feeds it: the base64
// text, then the property list inside. Both are untrusted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quillet/au/au_state_codec.hpp"
#include "quillet/native/au_state_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = au::decode_state_b64(text)) {
        // Whatever decodes must encode and decode to the same bytes.
        const auto again = au::decode_state_b64(au::encode_state_b64(*bytes));
        if (!again || *again != *bytes)
            __builtin_trap();
        (void)native::decode_au_state_document(*bytes);
    }
    // The same input taken as property-list bytes, as a unit's state restore
    // receives them.
    if (auto doc = native::decode_au_state_document({data, size})) {
        if (auto encoded = native::encode_au_state_document(*doc)) {
            if (!native::decode_au_state_document(*encoded))
                __builtin_trap();
        }
    }
    return 0;
}
