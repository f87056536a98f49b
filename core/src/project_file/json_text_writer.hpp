// Compact JSON text for the project manifest: no white space, keys in the order
// they are written, floats in the shortest text that reads back to the same
// 32-bit value. A float that is not finite or a string that is not valid UTF-8
// cannot be written: the writer records the first such problem and the caller
// refuses the whole text, so a file is never written that cannot be read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet::core::json {

class TextWriter {
  public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The next value belongs to this key. The key is remembered for error texts.
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    void float32(float value);
    void string(std::string_view value);

    bool failed() const { return !error_.empty(); }
    // The first problem met, naming the key it was under.
    const std::string& error() const { return error_; }
    std::string& text() { return out_; }

  private:
    void separate();
    void fail(std::string_view what);

    std::string out_;
    std::string error_;
    std::string_view last_key_;
    bool need_comma_ = false;
};

// Appends `value` to `out` as the writer would (for tests and the fuzz seeds).
void append_float32(std::string& out, float value);

}  // namespace quillet::core::json
