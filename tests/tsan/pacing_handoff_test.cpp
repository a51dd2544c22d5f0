// The pacing timer's handoff to the window thread, under ThreadSanitizer:
// thousands of ticks while every frame takes longer than the period. A
// frame is requested only while none is pending, and every request is
// served; TSan reports any data race between the two threads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "pacing.h"

using namespace veska;

namespace {

// The window thread's queue of posted frame requests.
std::mutex queue_mutex;
std::condition_variable queue_wake;
int queued_requests = 0;
std::atomic<int> requests_posted{0};
std::atomic<bool> failed{false};

void post_run_frame() {
    // Posted from the timer thread, only after it has seen no frame pending.
    if (!pacing_timer.frame_pending.load()) failed = true;
    std::lock_guard<std::mutex> lock(queue_mutex);
    ++queued_requests;
    if (queued_requests > 1) failed = true;  // two frames pending at once
    ++requests_posted;
    queue_wake.notify_one();
}

}  // namespace

int main() {
    using namespace std::chrono;
    pacing_timer.post_run_frame = post_run_frame;
    start_pacing_timer(1);
    int frames_run = 0;
    const auto end = steady_clock::now() + seconds(4);
    while (steady_clock::now() < end) {
        {
            std::unique_lock<std::mutex> lock(queue_mutex);
            if (!queue_wake.wait_for(lock, milliseconds(100), [] { return queued_requests > 0; })) continue;
            --queued_requests;
        }
        // A frame that takes longer than the 1 ms period.
        std::this_thread::sleep_for(microseconds(1500));
        ++frames_run;
        pacing_frame_done();
    }
    stop_pacing_timer();
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        if (queued_requests > 0) {
            --queued_requests;
            ++frames_run;
            pacing_frame_done();
        }
    }
    // A request can still be on its way when the timer stopped; none is lost.
    int posted = requests_posted.load();
    std::printf("requests posted %d, frames run %d\n", posted, frames_run);
    if (failed) {
        std::printf("FAILED: a frame was requested while one was pending\n");
        return 1;
    }
    if (posted != frames_run) {
        std::printf("FAILED: a requested frame was lost\n");
        return 1;
    }
    if (posted < 1000) {
        std::printf("FAILED: too few ticks to mean anything\n");
        return 1;
    }
    return 0;
}
