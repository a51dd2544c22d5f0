// Text typed on the MO5's keyboard by the program: Tools > "Paste text" and
// --type. The keys go down and up between frames, at the pace of the text-
// to-keys plan; a key of the user's, or Escape, stops the typing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "machine.h"

namespace veska {

class TextTyping {
public:
    // Starts typing `text` after `delay_frames` frames, in place of any text
    // being typed.
    void start(const std::u32string& text, uint64_t delay_frames = 0);
    bool active() const { return active_; }
    // Stops at once; the keys it holds are released.
    void stop();
    // Before each frame: the key changes due by then. Once the last one is
    // made, `finished` is called with the count of characters skipped.
    void before_frame();
    std::function<void(size_t skipped)> finished;

private:
    TypingPlan plan_;
    size_t next_step_ = 0;
    uint64_t frame_ = 0;  // frames since start
    uint64_t delay_ = 0;
    bool active_ = false;
};

}  // namespace veska
