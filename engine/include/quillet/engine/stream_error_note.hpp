// A stream error's text, handed from the audio thread that learns of it to an
// ordinary thread that logs it and shows it: a fixed buffer and an atomic state,
// so the audio side neither allocates, copies into a string nor logs.
//
// One note at a time: the first error waits until it is taken, and errors that
// come meanwhile are dropped (a stream fails once; the first cause is the one
// worth telling).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::engine {

class StreamErrorNote {
  public:
    static constexpr std::size_t kCapacity = 256;

    // Audio thread: keeps the text, cut to the capacity at a character
    // boundary. False when a note is already waiting (this one is dropped).
    bool post(std::string_view text) noexcept;
    // Ordinary thread: the waiting text, if any; the note is empty afterwards.
    std::optional<std::string> take();

  private:
    enum : std::uint32_t { kEmpty, kWriting, kFull };
    std::atomic<std::uint32_t> state_{kEmpty};
    std::size_t length_ = 0;
    std::array<char, kCapacity> text_{};
};

}  // namespace quillet::engine
