/*
 * Bounds how deeply a property list nests and, for a binary list, how many nodes it expands to
 * once shared objects are copied. A buffer that starts with the binary magic goes to BinaryShape.
 * BinaryShape checks the trailer and every offset and reference against the file. It then walks
 * the object graph from the root with an explicit stack, recording for each object whether it is
 * unseen, being walked or done, and how many nodes it expands to. Any other buffer is scanned as
 * XML text, counting the open <array> and <dict> tags against kMaxPlistDepth.
 */
#include "au_host/plist_shape.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace quillet::native {
namespace {

// The binary trailer: byte 6 is the offset width and byte 7 the reference width, followed by
// big-endian 8-byte fields for the object count, the root object and the offset table's position.
constexpr std::size_t kTrailerSize = 32;
constexpr std::size_t kHeaderSize = 8;

// Big-endian read of n bytes, where n is at most 8; the bytes 01 02 give 258.
std::uint64_t read_be(const std::uint8_t* p, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

class BinaryShape {
  public:
    explicit BinaryShape(std::span<const std::uint8_t> b) : b_(b) {}

    // Every trailer field is validated before any table entry is read: widths from 1 to 8, a root
    // inside the object count, and a table that starts after the header and fits whole before the
    // trailer. Example: a 100-byte file has limit 68, so a table at 40 with 2-byte offsets holds
    // at most 14 entries and a count of 15 is refused.
    bool check() {
        if (b_.size() < kHeaderSize + kTrailerSize)
            return false;
        const std::uint8_t* t = b_.data() + b_.size() - kTrailerSize;
        offset_size_ = t[6];
        ref_size_ = t[7];
        count_ = read_be(t + 8, 8);
        const std::uint64_t root = read_be(t + 16, 8);
        table_ = read_be(t + 24, 8);
        if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8)
            return false;
        if (count_ == 0 || count_ > kMaxPlistNodes || root >= count_)
            return false;
        const std::uint64_t limit = b_.size() - kTrailerSize;
        if (table_ < kHeaderSize || table_ > limit)
            return false;
        if (count_ > (limit - table_) / offset_size_)
            return false;

        state_.assign(count_, 0);
        size_.assign(count_, 0);
        return walk(root);
    }

  private:
    struct Container {
        const std::uint8_t* refs = nullptr;
        std::uint64_t count = 0;  // references, keys and values together for a dictionary
    };

    // Looks up the object's offset in the table. For an array, a set or a dictionary it finds
    // where the references start and how many there are; a count nibble of 15 means an integer
    // object follows with the real count. Any other object comes back with no references and is
    // walked as a leaf.
    bool container_of(std::uint64_t object, Container& out) const {
        const std::uint64_t offset =
            read_be(b_.data() + table_ + object * offset_size_, offset_size_);
        if (offset < kHeaderSize || offset >= table_)
            return false;
        const std::uint8_t marker = b_[offset];
        const unsigned type = marker >> 4;
        out = {};
        if (type != 0xA && type != 0xC && type != 0xD)
            return true;  // not a container
        std::uint64_t p = offset + 1;
        std::uint64_t n = marker & 0x0F;
        if (n == 0x0F) {
            if (p >= table_)
                return false;
            const std::uint8_t int_marker = b_[p];
            const unsigned width = 1u << (int_marker & 0x0F);
            if ((int_marker >> 4) != 0x1 || width > 8 || p + 1 + width > table_)
                return false;
            n = read_be(b_.data() + p + 1, width);
            p += 1 + width;
        }
        if (n > kMaxPlistNodes)
            return false;
        // A dictionary lists all its key references and then all its value references, so three
        // pairs give six references, all walked.
        if (type == 0xD)
            n *= 2;
        if (n > (table_ - p) / ref_size_)
            return false;
        out.refs = b_.data() + p;
        out.count = n;
        return true;
    }

    std::uint64_t ref(const Container& c, std::uint64_t k) const {
        return read_be(c.refs + k * ref_size_, ref_size_);
    }

    // Depth-first, without recursion: every object is entered once, a reference
    // back to an object still being walked is a cycle, and the expanded size of
    // each object is summed from its children's.
    bool walk(std::uint64_t root) {
        struct Frame {
            std::uint64_t object;
            Container container;
            std::uint64_t next = 0;
        };
        std::vector<Frame> stack;
        Frame first{root, {}};
        if (!container_of(root, first.container))
            return false;
        state_[root] = 1;
        stack.push_back(first);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.container.count) {
                const std::uint64_t child = ref(top.container, top.next++);
                // A reference outside the object count, or to an object still on the stack (a
                // cycle), refuses the list.
                if (child >= count_ || state_[child] == 1)
                    return false;
                // A finished object is not entered again, but its size still counts each time a
                // parent is summed.
                if (state_[child] == 2)
                    continue;
                if (stack.size() >= kMaxPlistDepth)
                    return false;
                Frame frame{child, {}};
                if (!container_of(child, frame.container))
                    return false;
                state_[child] = 1;
                stack.push_back(frame);
                continue;
            }
            // Shared children are summed once per reference, which is the expansion being bounded:
            // a node whose two children each expand to 3 gets 1 + 3 + 3 = 7.
            std::uint64_t size = 1;
            for (std::uint64_t k = 0; k < top.container.count; ++k) {
                size += size_[ref(top.container, k)];
                if (size > kMaxPlistNodes)
                    return false;
            }
            size_[top.object] = size;
            state_[top.object] = 2;
            stack.pop_back();
        }
        return true;
    }

    std::span<const std::uint8_t> b_;
    unsigned offset_size_ = 0;
    unsigned ref_size_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t table_ = 0;
    std::vector<std::uint8_t> state_;  // 0 not seen, 1 being walked, 2 done
    std::vector<std::uint64_t> size_;
};

// True when the bytes at p hold the element name followed by the end of input or a character that
// cannot continue a name, so "dict" matches <dict> and <dict/> but not <dictionary>.
bool name_is(const std::uint8_t* p, const std::uint8_t* end, const char* name) {
    const std::size_t n = std::strlen(name);
    if (static_cast<std::size_t>(end - p) < n || std::memcmp(p, name, n) != 0)
        return false;
    if (p + n == end)
        return true;
    const char next = static_cast<char>(p[n]);
    return !(std::isalnum(static_cast<unsigned char>(next)) || next == '_' || next == '-');
}

// Counts the nesting of <array> and <dict> elements. Over-counting (a tag
// inside a comment) can only refuse a strange file, never let a deep one pass.
bool xml_shape_is_safe(std::span<const std::uint8_t> b) {
    const std::uint8_t* p = b.data();
    const std::uint8_t* end = p + b.size();
    std::size_t depth = 0;
    while ((p = static_cast<const std::uint8_t*>(std::memchr(p, '<', end - p))) != nullptr) {
        ++p;
        if (p == end)
            break;
        // A closing tag lowers the depth, never below zero.
        if (*p == '/') {
            if ((name_is(p + 1, end, "array") || name_is(p + 1, end, "dict")) && depth > 0)
                --depth;
            continue;
        }
        if (!name_is(p, end, "array") && !name_is(p, end, "dict"))
            continue;
        const auto* close = static_cast<const std::uint8_t*>(std::memchr(p, '>', end - p));
        if (close == nullptr)
            return false;
        // A self-closing <array/> or <dict/> opens no level.
        if (close[-1] != '/' && ++depth > kMaxPlistDepth)
            return false;
        p = close;
    }
    return true;
}

}  // namespace

bool plist_shape_is_safe(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), "bplist00", kHeaderSize) == 0) {
        return BinaryShape(bytes).check();
    }
    return xml_shape_is_safe(bytes);
}

}  // namespace quillet::native
