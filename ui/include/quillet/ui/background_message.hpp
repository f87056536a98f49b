// The result of a background job or thread, sent through the background-result
// channel and applied at the start of a frame. Every job sends exactly one
// message, then asks the window for a repaint. The kinds come with the jobs
// that send them; until then the channel carries nothing.
#pragma once

#include <variant>

#include "quillet/base/channel.hpp"

namespace quillet::ui {

using BackgroundMessage = std::variant<std::monostate>;

using BackgroundSender = base::Sender<BackgroundMessage>;
using BackgroundReceiver = base::Receiver<BackgroundMessage>;

}  // namespace quillet::ui
