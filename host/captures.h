// Tools > "Save screenshot..." and "Record sound..." / "Stop recording":
// the picture as a PNG file, and the sound as a WAV file of exactly what the
// sound device receives, as veska-run writes them.
#pragma once

#include <cstdint>
#include <string>

namespace veska {

// The 336 x 216 picture, each pixel `zoom_x` x `zoom_y` times, as a PNG
// file that replaces `path` only once complete; false with the reason.
bool save_screenshot(const std::string& path, int zoom_x, int zoom_y, std::string& reason);
// The dialog (PNG, with the choice of the current zoom), then the file.
void save_screenshot_command();

// Starts writing the sound to `path`; false with the reason.
bool start_sound_recording(const std::string& path, std::string& reason);
// Puts the file in place; false with the reason. Nothing when not recording.
bool stop_sound_recording(std::string& reason);
bool sound_recording();
// The bytes handed to the sound device, as they go.
void sound_recording_append(const uint8_t* samples, uint32_t count);
// The dialog (WAV), then the recording; "Stop recording" ends it.
void record_sound_command();
void stop_recording_command();

}  // namespace veska
