// getrandom(2) for the host files' unpredictable names: this C library has
// the call's declaration but not the call; the browser's random source is
// reached through getentropy, up to 256 bytes at a time.
#include <algorithm>
#include <cerrno>
#include <sys/random.h>
#include <unistd.h>

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned) {
    const size_t count = std::min<size_t>(length, 256);
    if (getentropy(buffer, count) != 0) return -1;
    return static_cast<ssize_t>(count);
}
