// The plug-in host's error. Its one kind is a unit that could not be created;
// the text is what the insert chain panel shows for a failed slot.
#pragma once

#include <fmt/format.h>

#include <string>

namespace quillet::au {

enum class AuErrorKind { CreateFailed };

class AuError {
  public:
    // `host_text` is the host's reason ("LV2 plugin không tồn tại trên máy này.").
    static AuError create_failed(std::string host_text);

    AuErrorKind kind() const { return kind_; }
    const std::string& host_text() const { return host_text_; }
    // "Không thể khởi tạo LV2: {host text}"
    std::string to_string() const;

    bool operator==(const AuError&) const = default;

  private:
    AuError(AuErrorKind kind, std::string text) : kind_(kind), host_text_(std::move(text)) {}
    AuErrorKind kind_;
    std::string host_text_;
};

}  // namespace quillet::au

template <>
struct fmt::formatter<quillet::au::AuError> : fmt::formatter<std::string> {
    template <class Context>
    auto format(const quillet::au::AuError& e, Context& ctx) const {
        return fmt::formatter<std::string>::format(e.to_string(), ctx);
    }
};
