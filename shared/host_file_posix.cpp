// Host files on POSIX systems: open(2), read(2), write(2), lseek(2), and an
// flock(2) lock standing for the Win32 "no sharing" open of a K7 file.
#include "host_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int descriptor(const HostFile& file) { return static_cast<int>(file.handle); }

bool is_regular(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// K7 files may also be character devices (a null or full device).
bool is_regular_or_device(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISCHR(info.st_mode));
}

}  // namespace

bool host_file_open_read(HostFile& file, const std::string& path) {
    host_file_close(file);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!is_regular(fd)) {
        close(fd);
        return false;
    }
    file.handle = fd;
    return true;
}

bool host_file_open_exclusive(HostFile& file, const std::string& path) {
    host_file_close(file);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (!is_regular_or_device(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    file.handle = fd;
    return true;
}

bool host_file_open_existing_locked(HostFile& file, const std::string& path) {
    host_file_close(file);
    // Looked at before it is opened: opening a device can have effects of its own.
    struct stat before {};
    if (stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return false;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = fcntl(fd, F_GETFL);
    if (!is_regular(fd) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    file.handle = fd;
    return true;
}

bool host_file_is_open(const HostFile& file) { return file.handle >= 0; }

long host_file_read(HostFile& file, uint8_t* buffer, size_t size) {
    if (!host_file_is_open(file)) return -1;
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(descriptor(file), buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

bool host_file_write(HostFile& file, const uint8_t* buffer, size_t size) {
    if (!host_file_is_open(file)) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(descriptor(file), buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool host_file_seek_start(HostFile& file) {
    return host_file_is_open(file) && lseek(descriptor(file), 0, SEEK_SET) == 0;
}

bool host_file_seek_end(HostFile& file) {
    return host_file_is_open(file) && lseek(descriptor(file), 0, SEEK_END) >= 0;
}

int64_t host_file_position(HostFile& file) {
    if (!host_file_is_open(file)) return -1;
    return static_cast<int64_t>(lseek(descriptor(file), 0, SEEK_CUR));
}

bool host_file_seek_to(HostFile& file, int64_t position) {
    return host_file_is_open(file) && position >= 0 &&
           lseek(descriptor(file), static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

void host_file_close(HostFile& file) {
    if (!host_file_is_open(file)) return;
    close(descriptor(file));  // closing also releases the flock
    file.handle = -1;
}
