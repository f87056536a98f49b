// The one application window and its event loop: SDL2 for the window and input,
// OpenGL 3.3 for drawing. The loop sleeps until input arrives, a repaint is
// requested from another thread, or the delay the last frame asked for is over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "quillet/gui/geometry.hpp"
#include "quillet/gui/gui.hpp"

namespace quillet::gui {

struct WindowOptions {
    std::string title;
    Vec2 inner_size{800, 600};
    Vec2 min_inner_size{320, 240};
    // Without system decorations the application draws its own title area.
    bool decorated = true;
    bool accept_file_drops = true;
};

// Who gets a key press.
enum class KeyDisposition {
    // The widgets and the frame's key events.
    Pass,
    // Nobody else: a menu took it as its key equivalent.
    Taken,
    // The frame's key events only: a shortcut of the frame will use it, so no
    // widget may also act on it.
    Withheld,
};

// What the program runs inside the loop: one update per frame.
class FrameHandler {
  public:
    virtual ~FrameHandler() = default;
    virtual void update(Gui& gui) = 0;
    // Offered every key press before anything else sees it, as a menu bar takes
    // its key equivalents. The toolkit handles a key at once and cannot give it
    // back, so the program decides here, before the frame, who gets it.
    virtual KeyDisposition take_key(Gui& /*gui*/, const KeyEvent& /*event*/) {
        return KeyDisposition::Pass;
    }
    // The loop has ended because the process was asked to end (SIGTERM,
    // SIGINT): no one is there to answer a question, and what exists nowhere
    // else must be kept now. Called once, before the handler is destroyed.
    // True when it was all kept elsewhere, so that an end cut short after it
    // leaves nothing for the next start.
    virtual bool end_by_signal(Gui& /*gui*/) { return false; }
};

using HandlerCreator = std::function<std::unique_ptr<FrameHandler>(Gui& gui)>;

struct LoopHooks {
    // Called after each frame, with the frame's index (0 for the first), once
    // the frame was handed to the display, found to show what the window
    // already shows, or held back while a window sized itself; returning
    // false ends the loop. Measurements use it.
    std::function<bool(std::uint64_t frame)> after_present;
};

// Opens the window, calls `create` once, then runs frames until the window is
// closed or the process is asked to end (SIGTERM, SIGINT: the handler's
// `end_by_signal` runs, and the process ends at once on a second signal or
// when that end takes more than a few seconds). The handler is destroyed
// before the window. Errors: the window or the drawing context could
// not be made.
tl::expected<void, std::string> run_event_loop(const WindowOptions& options,
                                               const HandlerCreator& create,
                                               const LoopHooks& hooks = {});

}  // namespace quillet::gui
