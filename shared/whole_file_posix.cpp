// Whole files on POSIX systems: a bounded, non-blocking read of a regular
// file, and a write through a temporary file renamed over the target.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "whole_file.h"

namespace veska {

namespace {

std::string system_error(int error) { return std::strerror(error); }

}  // namespace

bool read_whole_regular_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes,
                             std::string& reason) {
    bytes.clear();
    // Non-blocking, so that opening a FIFO returns at once; fstat then refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot open: " + system_error(errno);
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (fstat(fd, &info) != 0) {
        reason = "cannot open: " + system_error(errno);
    } else if (S_ISDIR(info.st_mode)) {
        reason = "is a directory";
    } else if (!S_ISREG(info.st_mode)) {
        reason = "is not a regular file";
    } else if (static_cast<uint64_t>(info.st_size) > max_bytes) {
        reason = "too large for a state file (" + std::to_string(info.st_size) + " bytes)";
    } else {
        // One byte more than allowed is asked for, to see a file that grew.
        bytes.resize(max_bytes + 1);
        size_t done = 0;
        ok = true;
        while (done < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                reason = "cannot read: " + system_error(errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        if (ok && done > max_bytes) {
            reason = "too large for a state file";
            ok = false;
        }
        bytes.resize(ok ? done : 0);
    }
    close(fd);
    return ok;
}

bool write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason) {
    // A name of our own beside the target, created exclusively.
    static unsigned counter = 0;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        reason = "cannot write: " + system_error(errno);
        return false;
    }
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        reason = "cannot write: " + system_error(error);
        return false;
    }
    return true;
}

}  // namespace veska
