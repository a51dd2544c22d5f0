// Looks at the real program from the outside, for the X server and sound
// server tests: compares the screen with the test ROM's picture, waits for
// the first picture after start, and checks a recording of the speaker.
//
//   host_x11_probe picture X Y WIDTH HEIGHT X_HELD UP_HELD KEYPAD8_HELD [TIMEOUT_MS]
//       The window's client area is at X, Y, WIDTH x HEIGHT on the screen;
//       its drawing area (672 x 432, zoom 2) is the bottom of it, under the
//       menu bar. Waits until the drawing area shows the test picture with
//       those keys held, pixel for pixel; exit status 0 when it does.
//   host_x11_probe cells X Y WIDTH HEIGHT HEX [TIMEOUT_MS]
//       The same for the tape reader's picture, the first cells holding the
//       bytes HEX (two hex digits a byte, e.g. 81422418).
//   host_x11_probe first-picture START_NS [TIMEOUT_MS]
//       Waits for the test ROM's green border anywhere on the screen and
//       prints the milliseconds since START_NS (CLOCK_REALTIME nanoseconds).
//   host_x11_probe sound FILE
//       FILE: unsigned 8-bit mono samples at 22050 Hz recorded from the
//       sound server; checks the test ROM's square wave: centred on the
//       middle level 0x80, half periods of 20 samples, its frequency, and
//       breaks in it only where one 8192-sample buffer follows the other.
//   host_x11_probe idle-session FILE | square-session FILE
//       FILE: a recording from before the program starts until after it
//       stops. Idle: every sample within 1 % of full scale of the middle.
//       Square: no step where the sound starts or stops larger than the
//       wave's own.
//   host_x11_probe screenshot FILE
//       Saves the whole screen as a PNG, to look at what a user sees.
//   host_x11_probe same-picture FILE1 FILE2 MAX_DIFFERENT
//       Two PNG files of the same size whose pixels differ in at most
//       MAX_DIFFERENT places (a blinking cursor's cell); prints the count.
#include <QElapsedTimer>
#include <cmath>
#include <algorithm>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "test_rom.h"

using namespace veska;

namespace {

constexpr int ZOOM = 2;
constexpr int DRAWING_WIDTH = 336 * ZOOM;
constexpr int DRAWING_HEIGHT = 216 * ZOOM;

QImage grab(int x, int y, int width, int height) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, x, y, width, height).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of the drawing area that differ from the picture; -1 if the grab
// failed.
long picture_mismatches(const QImage& shown, const std::vector<uint32_t>& expected, int top) {
    if (shown.width() < DRAWING_WIDTH || shown.height() < top + DRAWING_HEIGHT) return -1;
    long mismatches = 0;
    for (int y = 0; y < DRAWING_HEIGHT; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(shown.constScanLine(top + y));
        for (int x = 0; x < DRAWING_WIDTH; ++x) {
            uint32_t want = expected[static_cast<size_t>((y / ZOOM) * 336 + x / ZOOM)];
            mismatches += (row[x] & 0xFFFFFF) != want;
        }
    }
    return mismatches;
}

// Waits until the client area at argv[2..5] shows `expected`; `what` names
// it in the failure.
int wait_for_picture(char** argv, const std::vector<uint32_t>& expected, int timeout_ms, const std::string& what) {
    int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    if (width != DRAWING_WIDTH || height <= DRAWING_HEIGHT) {
        std::fprintf(stderr, "client area %dx%d is not 672 wide with a menu bar above 432 rows\n", width, height);
        return 1;
    }
    int top = height - DRAWING_HEIGHT;  // the menu bar's height
    QElapsedTimer clock;
    clock.start();
    long mismatches = -1;
    do {
        QImage shown = grab(x, y, width, height);
        mismatches = picture_mismatches(shown, expected, top);
        if (mismatches == 0) {
            std::printf("picture matches at %d,%d (menu bar %d rows)\n", x, y + top, top);
            return 0;
        }
        QThread::msleep(20);
    } while (clock.elapsed() < timeout_ms);
    std::fprintf(stderr, "picture (%s) differs in %ld pixels\n", what.c_str(), mismatches);
    return 1;
}

int check_picture(char** argv, int argc) {
    bool x_held = std::atoi(argv[6]) != 0, up_held = std::atoi(argv[7]) != 0, keypad_held = std::atoi(argv[8]) != 0;
    int timeout_ms = argc > 9 ? std::atoi(argv[9]) : 5000;
    std::string what = "keys " + std::to_string(x_held) + " " + std::to_string(up_held) + " " + std::to_string(keypad_held);
    return wait_for_picture(argv, test_rom::expected_picture(x_held, up_held, keypad_held), timeout_ms, what);
}

int check_cells(char** argv, int argc) {
    std::string hex = argv[6];
    std::vector<uint8_t> cells;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        cells.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    int timeout_ms = argc > 7 ? std::atoi(argv[7]) : 5000;
    return wait_for_picture(argv, test_rom::expected_picture_with_cells(cells), timeout_ms, "cells " + hex);
}

int64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A row with 600 pure green pixels in a run: the test ROM's border at zoom 2.
bool green_border_shown(const QImage& screen) {
    for (int y = 0; y < screen.height(); y += 2) {
        const auto* row = reinterpret_cast<const uint32_t*>(screen.constScanLine(y));
        int run = 0;
        for (int x = 0; x < screen.width(); ++x) {
            run = (row[x] & 0xFFFFFF) == 0x00FF00 ? run + 1 : 0;
            if (run >= 600) return true;
        }
    }
    return false;
}

int first_picture(char** argv, int argc) {
    int64_t start = std::strtoll(argv[2], nullptr, 10);
    int timeout_ms = argc > 3 ? std::atoi(argv[3]) : 10000;
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen->geometry();
    while ((now_ns() - start) / 1000000 < timeout_ms) {
        if (green_border_shown(grab(0, 0, area.width(), std::min(area.height(), 600)))) {
            std::printf("%lld\n", static_cast<long long>((now_ns() - start) / 1000000));
            return 0;
        }
        QThread::msleep(2);
    }
    std::fprintf(stderr, "no picture within %d ms\n", timeout_ms);
    return 1;
}

std::vector<uint8_t> read_samples(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

constexpr int MIDDLE = 0x80;
constexpr int ONE_PERCENT = 3;  // 1 % of the full scale of 256, rounded up
// A jump of more than a quarter of the full scale: an edge of the speaker
// line through the coupling.
constexpr int EDGE_JUMP = 64;

int check_sound(const char* path) {
    std::vector<uint8_t> recorded = read_samples(path);
    if (recorded.size() < 22050) {
        std::fprintf(stderr, "only %zu samples recorded\n", recorded.size());
        return 1;
    }
    // The speaker line behind the coupled sound: up at a jump up, down at a
    // jump down; and the sound's own mean and swing.
    std::vector<uint8_t> samples(recorded.size());
    uint8_t line = 0x00;
    long sum = 0, above = 0, below = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
        int jump = i > 0 ? int(recorded[i]) - int(recorded[i - 1]) : 0;
        if (jump > EDGE_JUMP) line = 0x80;
        if (jump < -EDGE_JUMP) line = 0x00;
        samples[i] = line;
        sum += recorded[i];
        above += recorded[i] >= MIDDLE + 48;
        below += recorded[i] <= MIDDLE - 48;
    }
    std::map<int, long> values;
    for (uint8_t sample : samples) ++values[sample];
    // Runs of equal line levels: the square wave's half periods.
    std::map<long, long> runs;
    std::vector<long> breaks;  // where runs of another length end
    long rising_edges = 0;
    size_t start = 0;
    for (size_t i = 1; i <= samples.size(); ++i) {
        if (i == samples.size() || samples[i] != samples[start]) {
            if (start > 0 && i < samples.size()) {
                ++runs[static_cast<long>(i - start)];
                if (i - start != test_rom::SQUARE_HALF_PERIOD_SAMPLES) breaks.push_back(static_cast<long>(i));
            }
            if (i < samples.size() && samples[i] > samples[start]) ++rising_edges;
            start = i;
        }
    }
    long in_exact_runs = runs[test_rom::SQUARE_HALF_PERIOD_SAMPLES] * test_rom::SQUARE_HALF_PERIOD_SAMPLES;
    double count = static_cast<double>(samples.size());
    double seconds = count / 22050.0;
    double frequency = static_cast<double>(rising_edges) / seconds;
    double exact_share = static_cast<double>(in_exact_runs) / count;
    double high_share = static_cast<double>(values[0x80]) / count;
    double mean = static_cast<double>(sum) / count;
    std::printf("%zu samples: mean %.2f, %.1f%% above and %.1f%% below the middle by 48 or more; "
                "%.1f%% in half periods of %u; %.2f Hz\n",
                samples.size(), mean, 100.0 * static_cast<double>(above) / count,
                100.0 * static_cast<double>(below) / count, exact_share * 100,
                test_rom::SQUARE_HALF_PERIOD_SAMPLES, frequency);
    // The wave breaks only where one buffer of 8192 samples follows another
    // (its first sample, its completion fill): at one phase modulo 8192, so
    // the buffers follow each other whole and without a gap.
    long spread = 0;
    if (!breaks.empty()) {
        long lowest = 0, highest = 0;
        for (long at : breaks) {
            long offset = ((at - breaks.front()) % 8192 + 8192 + 4096) % 8192 - 4096;
            lowest = std::min(lowest, offset);
            highest = std::max(highest, offset);
        }
        spread = highest - lowest;
    }
    long buffers = static_cast<long>(samples.size() / 8192);
    std::printf("%zu breaks in the wave for %ld buffers, within %ld samples of one phase of 8192\n", breaks.size(),
                buffers, spread);
    // Centred: the mean within 1 % of full scale of the middle, the swing
    // on both sides of it.
    bool centred = std::abs(mean - MIDDLE) <= ONE_PERCENT && static_cast<double>(above) > count / 3 &&
                   static_cast<double>(below) > count / 3;
    constexpr double EXPECTED_HZ = 22050.0 / (2.0 * test_rom::SQUARE_HALF_PERIOD_SAMPLES);
    bool ok = centred && spread <= 64 && static_cast<long>(breaks.size()) >= buffers - 2 && exact_share >= 0.85 &&
              high_share > 0.4 && high_share < 0.6 && frequency > EXPECTED_HZ * 0.9 && frequency < EXPECTED_HZ * 1.02;
    if (!ok) std::fprintf(stderr, "not the test ROM's square wave of %.2f Hz, centred\n", EXPECTED_HZ);
    return ok ? 0 : 1;
}

// A recording from before the program starts until after it has stopped:
// nothing but the middle level when the machine is silent; with the square
// wave, no step where the sound starts or stops larger than the wave's own.
int check_session(const char* path, bool square) {
    std::vector<uint8_t> recorded = read_samples(path);
    if (recorded.size() < 3 * 22050) {
        std::fprintf(stderr, "only %zu samples recorded\n", recorded.size());
        return 1;
    }
    int largest_deviation = 0, largest_jump = 0;
    size_t first = recorded.size(), last = 0;  // first and last sample off the middle
    std::vector<int> edges;
    for (size_t i = 0; i < recorded.size(); ++i) {
        int deviation = std::abs(int(recorded[i]) - MIDDLE);
        largest_deviation = std::max(largest_deviation, deviation);
        if (deviation >= ONE_PERCENT) {
            first = std::min(first, i);
            last = i;
        }
        if (i == 0) continue;
        int jump = std::abs(int(recorded[i]) - int(recorded[i - 1]));
        largest_jump = std::max(largest_jump, jump);
        if (jump > EDGE_JUMP) edges.push_back(jump);
    }
    if (!square) {
        std::printf("%zu samples, silent machine: largest distance from the middle %d\n", recorded.size(),
                    largest_deviation);
        bool ok = largest_deviation < ONE_PERCENT;
        if (!ok) std::fprintf(stderr, "the silent machine is not at the middle level\n");
        return ok ? 0 : 1;
    }
    if (edges.size() < 1000 || first == 0 || last + 1 >= recorded.size()) {
        std::fprintf(stderr, "no square wave between silences (%zu edges)\n", edges.size());
        return 1;
    }
    std::sort(edges.begin(), edges.end());
    int wave_step = edges[edges.size() / 2];
    int start_step = std::abs(int(recorded[first]) - int(recorded[first - 1]));
    int stop_step = std::abs(int(recorded[last + 1]) - int(recorded[last]));
    std::printf("%zu samples: the wave's step %d; the step where the sound starts %d, where it stops %d; "
                "largest step %d\n",
                recorded.size(), wave_step, start_step, stop_step, largest_jump);
    bool ok = start_step <= wave_step && stop_step <= wave_step && largest_jump <= wave_step + ONE_PERCENT;
    if (!ok) std::fprintf(stderr, "a step at start or stop larger than the wave's own\n");
    return ok ? 0 : 1;
}

int same_picture(const char* first_path, const char* second_path, const char* most) {
    QImage first(QString::fromLocal8Bit(first_path));
    QImage second(QString::fromLocal8Bit(second_path));
    if (first.isNull() || second.isNull() || first.size() != second.size()) {
        std::fprintf(stderr, "not two pictures of the same size\n");
        return 1;
    }
    first = first.convertToFormat(QImage::Format_RGB32);
    second = second.convertToFormat(QImage::Format_RGB32);
    long different = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) different += first.pixel(x, y) != second.pixel(x, y) ? 1 : 0;
    }
    std::printf("%ld pixels differ\n", different);
    return different <= std::atol(most) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "sound") return check_sound(argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "idle-session") return check_session(argv[2], false);
    if (argc >= 3 && std::string(argv[1]) == "square-session") return check_session(argv[2], true);
    if (argc >= 5 && std::string(argv[1]) == "same-picture") return same_picture(argv[2], argv[3], argv[4]);
    int qt_argc = 1;
    QGuiApplication application(qt_argc, argv);
    if (argc >= 9 && std::string(argv[1]) == "picture") return check_picture(argv, argc);
    if (argc >= 7 && std::string(argv[1]) == "cells") return check_cells(argv, argc);
    if (argc >= 3 && std::string(argv[1]) == "first-picture") return first_picture(argv, argc);
    if (argc >= 3 && std::string(argv[1]) == "screenshot") {
        QRect area = QGuiApplication::primaryScreen()->geometry();
        return grab(0, 0, area.width(), area.height()).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    std::fprintf(stderr, "usage: see the head of x11_probe.cpp\n");
    return 2;
}
