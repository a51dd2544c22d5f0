// The machine's part of the start-up, and the speed and zoom settings with
// the values that follow from them, shared by the desktop program, veska-run
// and the tests.
#include "driver.h"
#include "machine.h"

namespace veska {

void start_machine() {
    load_rom_image();
    hard_reset();
}

void set_speed(uint32_t speed_percent, uint32_t display_fps) {
    speed_settings.speed_percent = speed_percent;
    speed_settings.display_fps = display_fps;
    instructions_per_sample = instructions_per_sample_for(speed_percent);
}

void set_zoom(int zoom_x, int zoom_y) {
    const int old_width = zoom_settings.client_width;
    const int old_height = zoom_settings.client_height;
    zoom_settings.zoom_x = zoom_x;
    zoom_settings.zoom_y = zoom_y;
    zoom_settings.client_width = SCREEN_WIDTH * zoom_x;
    zoom_settings.client_height = SCREEN_HEIGHT * zoom_y;
    // The frame around the drawing area keeps its size, so the window
    // changes size by exactly the change of the drawing size. Without a
    // window (its size still 0 x 0) there is no frame to keep.
    if (zoom_settings.window_width == 0 && zoom_settings.window_height == 0) return;
    zoom_settings.window_width += zoom_settings.client_width - old_width;
    zoom_settings.window_height += zoom_settings.client_height - old_height;
}

}  // namespace veska
