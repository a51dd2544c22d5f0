// Whole files on POSIX systems: a bounded, non-blocking read of a regular
// file, and a write through the host's output writer (a temporary file
// renamed over the target).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host_file.h"
#include "whole_file.h"

namespace veska {

namespace {

std::string system_error(int error) { return std::strerror(error); }

}  // namespace

bool read_whole_file_of_kind(const std::string& path, size_t max_bytes, const char* kind,
                             std::vector<uint8_t>& bytes, std::string& reason) {
    bytes.clear();
    // Non-blocking, so that opening a FIFO returns at once; fstat then refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // open(2) answers a socket with ENXIO ("No such device or address").
        struct stat named {};
        if (errno == ENXIO && stat(path.c_str(), &named) == 0 && S_ISSOCK(named.st_mode)) {
            reason = "is a socket, not a file";
        } else {
            reason = "cannot open: " + system_error(errno);
        }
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
        reason = std::string("too large for ") + kind + " (" + std::to_string(info.st_size) + " bytes)";
    } else {
        // Room for the file as it stands and one byte more, to see one that
        // grew; it may grow up to one byte more than allowed.
        bytes.resize(static_cast<size_t>(info.st_size) + 1);
        size_t done = 0;
        ok = true;
        for (;;) {
            if (done == bytes.size()) {
                if (done > max_bytes) break;
                bytes.resize(std::min(max_bytes + 1, 2 * done));
            }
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
            reason = std::string("too large for ") + kind;
            ok = false;
        }
        bytes.resize(ok ? done : 0);
    }
    close(fd);
    return ok;
}

bool read_whole_regular_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes,
                             std::string& reason) {
    return read_whole_file_of_kind(path, max_bytes, "a state file", bytes, reason);
}

bool write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason) {
    int error = 0;
    if (host_output_write_file(path, bytes.data(), bytes.size(), error)) return true;
    reason = "cannot write: " + host_file_error_text(error);
    return false;
}

}  // namespace veska
