// Records mapped to and from JSON with the project file's rules, read strictly
// and in one pass.
//
// Reading is driven by nlohmann's SAX parser: every JSON event goes to the frame
// on top of a stack (the object or array being read). A record's frame knows its
// fields from one table (key, required or not, how to read and write the value);
// an unknown key's value is skipped without being stored, so a hostile manifest
// cannot make the reader build a large tree, and nothing recurses on the call
// stack however deep the nesting. The rules:
//  - a record is an object, or an array of its values in table order, where only
//    optional values may be left off at the end;
//  - unknown keys are skipped; a key given twice is an error; a missing required
//    key is an error; null only where a field allows it;
//  - integers must be plain non-negative whole numbers within their width;
//  - a float field takes any number, rounded once to the nearest 32-bit float;
//    a magnitude beyond the float range becomes the largest float of that sign;
//  - every error names its line and column.
//
// Writing uses the same tables, so key names and order live in one place.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "project_file/json_text_writer.hpp"

namespace quillet::core::json {

struct Event {
    enum class Kind {
        Null,
        Boolean,
        Unsigned,
        Integer,
        Float,
        String,
        BeginObject,
        Key,
        EndObject,
        BeginArray,
        EndArray
    };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t integer_value = 0;
    double float_value = 0.0;
    // The string or key; for Float the number's text as written.
    std::string_view text;
};

// Outside text made fit to quote in an error: invalid UTF-8 replaced by U+FFFD,
// then cut between characters to at most `max_bytes` bytes, "…" marking a cut.
std::string quotable_text(std::string_view text, std::size_t max_bytes);

class Reader;
template <class T, class Enable = void>
struct Codec;

// The compound value being read: an object or an array.
class Frame {
  public:
    enum class Step { Continue, Finished, Failed };
    virtual ~Frame() = default;
    virtual Step on_event(const Event& event, Reader& reader) = 0;
};

// Reads one value that starts with `event`; a compound value pushes a frame that
// receives the rest. Returns false after recording an error.
template <class T>
using ReadFn = bool (*)(const Event& event, Reader& reader, T& out);

class Reader {
  public:
    // Parses `text` as exactly one JSON value read by `root`. Returns the first
    // error's description (with line and column) or nothing.
    template <class T>
    std::optional<std::string> parse(std::string_view text, T& out) {
        root_target_ = &out;
        root_ = [](const Event& event, Reader& reader, void* target) {
            return Codec<T>::read(event, reader, *static_cast<T*>(target));
        };
        return run(text);
    }

    void push(std::unique_ptr<Frame> frame) { stack_.push_back(std::move(frame)); }
    // Records an error at the current position; always returns false.
    bool fail(std::string_view message);
    // "invalid type: <what the event is>, expected <expected>".
    bool type_error(const Event& event, std::string_view expected);

    // The SAX callbacks (public for the parser's adapter).
    bool dispatch(const Event& event);
    void parse_error(std::string_view message);
    void set_position(const char* begin, const char* const* last) {
        begin_ = begin;
        last_ = last;
    }

  private:
    std::optional<std::string> run(std::string_view text);
    std::string position() const;

    std::vector<std::unique_ptr<Frame>> stack_;
    bool (*root_)(const Event&, Reader&, void*) = nullptr;
    void* root_target_ = nullptr;
    std::optional<std::string> error_;
    const char* begin_ = nullptr;
    const char* const* last_ = nullptr;
};

// [Codecs] Codec<T> reads and writes one value of type T.

// A field of record T: its key, whether a reader needs it, and its value's codec.
template <class T>
struct FieldSpec {
    std::string_view key;
    bool required = true;
    ReadFn<T> read = nullptr;
    void (*write)(TextWriter& writer, const T& value) = nullptr;
};

// Specialised for every record: `name` (for error texts), `fields()` in writer
// order, and `array_only` for records that are only ever arrays (a colour, a
// range).
template <class T>
struct RecordTraits;

template <class T, class = void>
struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(RecordTraits<T>::fields())>> : std::true_type {};

template <auto Member>
struct MemberInfo;
template <class Owner, class Value, Value Owner::*Member>
struct MemberInfo<Member> {
    using owner = Owner;
    using value = Value;
};

template <auto Member>
bool read_member(const Event& event, Reader& reader, typename MemberInfo<Member>::owner& out) {
    return Codec<typename MemberInfo<Member>::value>::read(event, reader, out.*Member);
}
template <auto Member>
void write_member(TextWriter& writer, const typename MemberInfo<Member>::owner& value) {
    Codec<typename MemberInfo<Member>::value>::write(writer, value.*Member);
}

template <auto Member>
constexpr FieldSpec<typename MemberInfo<Member>::owner> required_field(std::string_view key) {
    return {key, true, &read_member<Member>, &write_member<Member>};
}
template <auto Member>
constexpr FieldSpec<typename MemberInfo<Member>::owner> optional_field(std::string_view key) {
    return {key, false, &read_member<Member>, &write_member<Member>};
}

// Skips one value of any shape.
bool skip_value(const Event& event, Reader& reader);

template <class T>
class RecordFrame final : public Frame {
  public:
    RecordFrame(T& out, bool array_form) : out_(out), array_form_(array_form) {}

    Step on_event(const Event& event, Reader& reader) override {
        const auto fields = RecordTraits<T>::fields();
        if (array_form_) {
            if (event.kind == Event::Kind::EndArray) {
                for (std::size_t i = next_; i < fields.size(); ++i) {
                    if (fields[i].required) {
                        reader.fail(fmt_missing(fields[i].key));
                        return Step::Failed;
                    }
                }
                return Step::Finished;
            }
            if (next_ >= fields.size()) {
                reader.fail(too_many(fields.size()));
                return Step::Failed;
            }
            return fields[next_++].read(event, reader, out_) ? Step::Continue : Step::Failed;
        }
        if (pending_) {
            const std::size_t index = *pending_;
            pending_.reset();
            if (index == kSkip)
                return skip_value(event, reader) ? Step::Continue : Step::Failed;
            return fields[index].read(event, reader, out_) ? Step::Continue : Step::Failed;
        }
        if (event.kind == Event::Kind::Key) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].key == event.text) {
                    if (seen_ & (std::uint64_t{1} << i)) {
                        reader.fail(duplicate(event.text));
                        return Step::Failed;
                    }
                    seen_ |= std::uint64_t{1} << i;
                    pending_ = i;
                    return Step::Continue;
                }
            }
            if (!unknown_)
                unknown_ = std::make_unique<std::unordered_set<std::string>>();
            if (!unknown_->emplace(event.text).second) {
                reader.fail(duplicate(event.text));
                return Step::Failed;
            }
            pending_ = kSkip;
            return Step::Continue;
        }
        // The parser guarantees that only a key or the end comes here.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && !(seen_ & (std::uint64_t{1} << i))) {
                reader.fail(fmt_missing(fields[i].key));
                return Step::Failed;
            }
        }
        return Step::Finished;
    }

  private:
    static constexpr std::size_t kSkip = ~std::size_t{0};
    static std::string fmt_missing(std::string_view key) {
        return std::string("missing field `")
            .append(key)
            .append("` in ")
            .append(RecordTraits<T>::name);
    }
    static std::string duplicate(std::string_view key) {
        return std::string("duplicate field `")
            .append(key)
            .append("` in ")
            .append(RecordTraits<T>::name);
    }
    static std::string too_many(std::size_t count) {
        return std::string("invalid length: ")
            .append(RecordTraits<T>::name)
            .append(" has ")
            .append(std::to_string(count))
            .append(" values");
    }

    T& out_;
    bool array_form_;
    std::optional<std::size_t> pending_;
    // Array form: the index of the next value.
    std::size_t next_ = 0;
    // Object form: the fields given so far, one bit each.
    std::uint64_t seen_ = 0;
    std::unique_ptr<std::unordered_set<std::string>> unknown_;
};

template <class T>
struct Codec<T, std::enable_if_t<is_record<T>::value>> {
    static bool read(const Event& event, Reader& reader, T& out) {
        if (event.kind == Event::Kind::BeginArray) {
            reader.push(std::make_unique<RecordFrame<T>>(out, true));
            return true;
        }
        if (event.kind == Event::Kind::BeginObject && !RecordTraits<T>::array_only) {
            reader.push(std::make_unique<RecordFrame<T>>(out, false));
            return true;
        }
        return reader.type_error(event, RecordTraits<T>::name);
    }
    static void write(TextWriter& writer, const T& value) {
        if constexpr (RecordTraits<T>::array_only) {
            writer.begin_array();
            for (const auto& f : RecordTraits<T>::fields())
                f.write(writer, value);
            writer.end_array();
        } else {
            writer.begin_object();
            for (const auto& f : RecordTraits<T>::fields()) {
                writer.key(f.key);
                f.write(writer, value);
            }
            writer.end_object();
        }
    }
};

template <class T>
class ListFrame final : public Frame {
  public:
    explicit ListFrame(std::vector<T>& out) : out_(out) {}
    Step on_event(const Event& event, Reader& reader) override {
        if (event.kind == Event::Kind::EndArray)
            return Step::Finished;
        // An element that is itself compound finishes before the next one starts,
        // so growing the vector never moves a record that is being filled.
        return Codec<T>::read(event, reader, out_.emplace_back()) ? Step::Continue : Step::Failed;
    }

  private:
    std::vector<T>& out_;
};

template <class T>
struct Codec<std::vector<T>> {
    static bool read(const Event& event, Reader& reader, std::vector<T>& out) {
        if (event.kind != Event::Kind::BeginArray)
            return reader.type_error(event, "a sequence");
        out.clear();
        reader.push(std::make_unique<ListFrame<T>>(out));
        return true;
    }
    static void write(TextWriter& writer, const std::vector<T>& values) {
        writer.begin_array();
        for (const T& v : values)
            Codec<T>::write(writer, v);
        writer.end_array();
    }
};

// A value that may be null (and is written as null when absent).
template <class T>
struct Codec<std::optional<T>> {
    static bool read(const Event& event, Reader& reader, std::optional<T>& out) {
        if (event.kind == Event::Kind::Null) {
            out.reset();
            return true;
        }
        return Codec<T>::read(event, reader, out.emplace());
    }
    static void write(TextWriter& writer, const std::optional<T>& value) {
        if (value)
            Codec<T>::write(writer, *value);
        else
            writer.null();
    }
};

bool read_unsigned(const Event& event, Reader& reader, std::uint64_t max, std::string_view name,
                   std::uint64_t& out);

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> &&
                                 !std::is_same_v<T, bool>>> {
    static bool read(const Event& event, Reader& reader, T& out) {
        std::uint64_t v = 0;
        if (!read_unsigned(event, reader, std::numeric_limits<T>::max(), type_name(), v))
            return false;
        out = static_cast<T>(v);
        return true;
    }
    static void write(TextWriter& writer, T value) { writer.unsigned_integer(value); }
    static constexpr std::string_view type_name() {
        if constexpr (sizeof(T) == 1)
            return "u8";
        else if constexpr (sizeof(T) == 2)
            return "u16";
        else if constexpr (sizeof(T) == 4)
            return "u32";
        else
            return "u64";
    }
};

template <>
struct Codec<float> {
    static bool read(const Event& event, Reader& reader, float& out);
    static void write(TextWriter& writer, float value) { writer.float32(value); }
};

template <>
struct Codec<bool> {
    static bool read(const Event& event, Reader& reader, bool& out);
    static void write(TextWriter& writer, bool value) { writer.boolean(value); }
};

template <>
struct Codec<std::string> {
    static bool read(const Event& event, Reader& reader, std::string& out);
    static void write(TextWriter& writer, const std::string& value) { writer.string(value); }
};

// Reads one JSON text holding a T. The error names the problem with its line
// and column.
template <class T>
std::optional<std::string> read_json(std::string_view text, T& out) {
    Reader reader;
    return reader.parse<T>(text, out);
}

// T as compact JSON, or the writer's error.
template <class T>
bool write_json(TextWriter& writer, const T& value) {
    Codec<T>::write(writer, value);
    return !writer.failed();
}

}  // namespace quillet::core::json
