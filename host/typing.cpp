// Typing a text between frames, from the text-to-keys plan.
#include "typing.h"

namespace veska {

void TextTyping::start(const std::u32string& text, uint64_t delay_frames) {
    stop();
    plan_ = plan_typing(text);
    next_step_ = 0;
    frame_ = 0;
    delay_ = delay_frames;
    active_ = true;
}

void TextTyping::stop() {
    if (!active_) return;
    active_ = false;
    // Every key this text may hold down goes up.
    for (size_t i = 0; i < next_step_; ++i) {
        if (plan_.steps[i].down) key_event(plan_.steps[i].host_key, false);
    }
    plan_ = TypingPlan{};
    next_step_ = 0;
}

void TextTyping::before_frame() {
    if (!active_) return;
    if (delay_ > 0) {
        --delay_;
        return;
    }
    while (next_step_ < plan_.steps.size() && plan_.steps[next_step_].frame <= frame_) {
        const TypingStep& step = plan_.steps[next_step_++];
        key_event(step.host_key, step.down);
    }
    ++frame_;
    if (next_step_ < plan_.steps.size()) return;
    active_ = false;
    size_t skipped = plan_.skipped;
    plan_ = TypingPlan{};
    next_step_ = 0;
    if (finished) finished(skipped);
}

}  // namespace veska
