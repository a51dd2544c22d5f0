// Host files on POSIX systems: open(2), read(2), write(2), lseek(2), and an
// flock(2) lock on a K7 file: one writer alone, or any number of readers.
//
// Every open of an input is non-blocking (a FIFO would otherwise wait for a
// writer for ever); what was opened is then looked at with fstat(2), refused
// unless it is a file of bytes, and switched back to blocking reads, except
// a device, which is never waited for. Outputs written in place (a FIFO, a
// device) are opened and written non-blocking too, waiting for room with
// poll(2) only as long as the reader takes something and nobody interrupts.
#include "host_file.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veska {

namespace {

int descriptor(intptr_t handle) { return static_cast<int>(handle); }

const std::atomic<bool>* interrupt_flag = nullptr;

bool interrupt_requested() { return interrupt_flag != nullptr && interrupt_flag->load(); }

// Waits until `fd` takes more bytes: 0, or why it will not.
int wait_for_room(int fd, std::chrono::steady_clock::time_point& last_progress) {
    for (;;) {
        if (interrupt_requested()) return HOST_FILE_INTERRUPTED;
        if (std::chrono::steady_clock::now() - last_progress >= std::chrono::seconds(HOST_OUTPUT_STALL_SECONDS)) {
            return HOST_FILE_STALLED;
        }
        pollfd ready{fd, POLLOUT, 0};
        int n = poll(&ready, 1, 100);
        if (n < 0 && errno != EINTR) return errno;
        // An error or a hang-up on the reader's side is for write(2) to tell.
        if (n > 0) return 0;
    }
}

// Writes all of `size` bytes, going on after interruptions: 0, or the
// error number of the failure (EIO for a write that wrote nothing). With
// `wait`, a descriptor that has no room (O_NONBLOCK) is waited for.
int write_all(int fd, const uint8_t* data, size_t size, bool wait = false) {
    size_t done = 0;
    auto last_progress = std::chrono::steady_clock::now();
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                if (interrupt_requested()) return HOST_FILE_INTERRUPTED;
                continue;
            }
            if (wait && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                int error = wait_for_room(fd, last_progress);
                if (error != 0) return error;
                continue;
            }
            return errno;
        }
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
        last_progress = std::chrono::steady_clock::now();
    }
    return 0;
}

bool failed(HostFile& file, int error) {
    file.error = error;
    return false;
}

// Why an open of `path` failed: the system's error number, except that a
// socket (which open(2) answers with ENXIO) is named as such.
int open_error(const std::string& path, int error) {
    struct stat info {};
    if (error == ENXIO && stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return HOST_FILE_IS_SOCKET;
    return error;
}

// 0 when the opened file can be read as a file of bytes: a regular file, or
// a character device where `devices` allows it. Otherwise the reason.
int kind_error(int fd, bool devices, uint64_t& size, bool& device) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return errno;
    size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    device = S_ISCHR(info.st_mode);
    if (S_ISREG(info.st_mode)) return 0;
    if (S_ISCHR(info.st_mode) && devices) return 0;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (S_ISFIFO(info.st_mode)) return HOST_FILE_IS_FIFO;
    if (S_ISSOCK(info.st_mode)) return HOST_FILE_IS_SOCKET;
    return HOST_FILE_IS_DEVICE;
}

// Looks at what `fd` is and makes its reads blocking again, unless it is a
// device, which may have nothing to give for ever; closes it and records
// the reason when it is refused.
bool accept_opened(HostFile& file, int fd, bool devices) {
    bool device = false;
    int refused = kind_error(fd, devices, file.size, device);
    if (refused == 0 && !device) {
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refused = errno;
    }
    if (refused != 0) {
        close(fd);
        return failed(file, refused);
    }
    file.handle = fd;
    return true;
}

// The directory part of a path, with its separator ("" for a bare name).
std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name that a chain of symbolic links ending nowhere leads to, so that
// writing through a dangling link creates the file it names.
bool final_link_target(const std::string& path, std::string& target, int& error) {
    std::string current = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            target = current;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = current;
            return true;
        }
        std::array<char, PATH_MAX> link{};
        ssize_t length = readlink(current.c_str(), link.data(), link.size() - 1);
        if (length < 0) {
            error = errno;
            return false;
        }
        std::string next(link.data(), static_cast<size_t>(length));
        current = !next.empty() && next.front() == '/' ? next : directory_of(current) + next;
    }
    error = ELOOP;
    return false;
}

// Opens the temporary under its hidden name, removing what a killed run may
// have left there. O_EXCL never follows a link planted under that name: the
// link is removed and the name tried again.
int open_named_temporary(const std::string& temporary, int& error) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
        if (unlink(temporary.c_str()) != 0 && errno != ENOENT) break;
    }
    error = errno;
    return -1;
}

// Gives the nameless temporary `fd` the name `temporary`, in place of
// anything a killed run left there.
int link_nameless(int fd, const std::string& temporary) {
    char own[64];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 10; ++attempt) {
        unlink(temporary.c_str());
        if (linkat(AT_FDCWD, own, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        // Without /proc, the call that needs the privilege to look files up by descriptor.
        if (errno == ENOENT && linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

bool output_failed(HostOutput& output, int error) {
    if (output.error == 0) output.error = error;
    return false;
}

}  // namespace

bool host_file_open_read(HostFile& file, const std::string& path) {
    host_file_close(file);
    file.path = path;
    file.size = 0;
    file.error = 0;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(file, open_error(path, errno));
    return accept_opened(file, fd, false);
}

bool host_file_open_exclusive(HostFile& file, const std::string& path, HostFileAccess access) {
    host_file_close(file);
    file.path = path;
    file.size = 0;
    file.error = 0;
    const int flags = (access.write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(path.c_str(), flags);
    // Created only when missing, so that a file that exists opens for
    // reading even where nothing may be created (a read-only mount).
    if (fd < 0 && errno == ENOENT && access.create) fd = open(path.c_str(), flags | O_CREAT, 0666);
    if (fd < 0) return failed(file, open_error(path, errno));
    if (!accept_opened(file, fd, true)) return false;
    // Readers share the file; a writer has it alone, and is refused while
    // anyone else reads or writes it.
    if (flock(fd, (access.write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        int error = errno == EWOULDBLOCK ? HOST_FILE_LOCKED : errno;
        host_file_close(file);
        return failed(file, error);
    }
    return true;
}

bool host_file_open_existing_locked(HostFile& file, const std::string& path) {
    host_file_close(file);
    // Looked at before it is opened: opening a device can have effects of its own.
    file.path = path;
    file.error = 0;
    struct stat before {};
    if (stat(path.c_str(), &before) != 0) return failed(file, errno);
    if (!S_ISREG(before.st_mode)) {
        return failed(file, S_ISDIR(before.st_mode)    ? EISDIR
                            : S_ISFIFO(before.st_mode) ? HOST_FILE_IS_FIFO
                            : S_ISSOCK(before.st_mode) ? HOST_FILE_IS_SOCKET
                                                       : HOST_FILE_IS_DEVICE);
    }
    if (!host_file_open_exclusive(file, path, {.write = false, .create = false})) return false;
    // What was opened is what was looked at: a regular file still.
    struct stat after {};
    if (fstat(descriptor(file.handle), &after) != 0 || !S_ISREG(after.st_mode)) {
        host_file_close(file);
        return failed(file, HOST_FILE_IS_DEVICE);
    }
    return true;
}

bool host_file_is_open(const HostFile& file) { return file.handle >= 0; }

long host_file_read(HostFile& file, uint8_t* buffer, size_t size) {
    if (!host_file_is_open(file)) return -1;
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(descriptor(file.handle), buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A device with nothing ready: the tape's end, for now.
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            file.error = errno;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

bool host_file_write(HostFile& file, const uint8_t* buffer, size_t size) {
    if (!host_file_is_open(file)) return false;
    int error = write_all(descriptor(file.handle), buffer, size);
    return error == 0 || failed(file, error);
}

bool host_file_seek_start(HostFile& file) {
    return host_file_is_open(file) && lseek(descriptor(file.handle), 0, SEEK_SET) == 0;
}

bool host_file_seek_end(HostFile& file) {
    return host_file_is_open(file) && lseek(descriptor(file.handle), 0, SEEK_END) >= 0;
}

int64_t host_file_position(HostFile& file) {
    if (!host_file_is_open(file)) return -1;
    return static_cast<int64_t>(lseek(descriptor(file.handle), 0, SEEK_CUR));
}

bool host_file_seek_to(HostFile& file, int64_t position) {
    return host_file_is_open(file) && position >= 0 &&
           lseek(descriptor(file.handle), static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

void host_file_close(HostFile& file) {
    if (!host_file_is_open(file)) return;
    close(descriptor(file.handle));  // closing also releases the flock
    file.handle = -1;
}

std::string host_file_error_text(int error) {
    switch (error) {
    case HOST_FILE_IS_FIFO: return "Is a FIFO, not a file";
    case HOST_FILE_IS_SOCKET: return "Is a socket, not a file";
    case HOST_FILE_IS_DEVICE: return "Is a device, not a file";
    case HOST_FILE_LOCKED: return "Is in use by another program";
    case HOST_FILE_NO_READER: return "no process is reading it";
    case HOST_FILE_STALLED:
        return "nothing was read from it for " + std::to_string(HOST_OUTPUT_STALL_SECONDS) + " s";
    case HOST_FILE_INTERRUPTED: return "interrupted before it was written";
    default: return std::strerror(error);
    }
}

std::string host_output_temporary_name(const std::string& target) {
    // FNV-1a, 64 bits.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : target) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    char name[32];
    std::snprintf(name, sizeof name, ".%016llx.part", static_cast<unsigned long long>(hash));
    return directory_of(target) + name;
}

void host_output_set_interrupt(const std::atomic<bool>* flag) { interrupt_flag = flag; }

bool host_output_open(HostOutput& output, const std::string& path) {
    host_output_abandon(output);
    output = HostOutput{};
    output.path = path;
    if (path.empty()) return output_failed(output, ENOENT);
    struct stat info {};
    bool replaces = false;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return output_failed(output, EISDIR);
        if (!S_ISREG(info.st_mode)) {
            // A device or a FIFO: written in place, never replaced, never
            // waited for. A FIFO that nobody reads does not open (ENXIO).
            int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && errno == ENXIO && S_ISFIFO(info.st_mode)) return output_failed(output, HOST_FILE_NO_READER);
            if (fd < 0) return output_failed(output, open_error(path, errno));
            output.handle = fd;
            output.target = path;
            return true;
        }
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) return output_failed(output, errno);
        output.target = real;
        std::free(real);
        replaces = true;
    } else if (errno == ENOENT) {
        int error = 0;
        if (!final_link_target(path, output.target, error)) return output_failed(output, error);
    } else {
        return output_failed(output, errno);
    }

    output.temporary = host_output_temporary_name(output.target);
    // What a killed run left under the temporary's name goes now.
    unlink(output.temporary.c_str());
    const std::string directory = directory_of(output.target);
    int fd = open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    output.nameless = fd >= 0;
    int error = 0;
    // A file system without nameless files: the hidden name from the start.
    if (fd < 0) fd = open_named_temporary(output.temporary, error);
    if (fd < 0) {
        output.temporary.clear();
        return output_failed(output, error);
    }
    // A replaced file keeps its permissions.
    if (replaces) fchmod(fd, info.st_mode & 0777);
    output.handle = fd;
    return true;
}

bool host_output_write(HostOutput& output, const void* bytes, size_t size) {
    if (output.error != 0) return false;
    if (output.handle < 0) return output_failed(output, EBADF);
    // Only an output written in place can lack room.
    int error = write_all(descriptor(output.handle), static_cast<const uint8_t*>(bytes), size,
                          output.temporary.empty());
    return error == 0 || output_failed(output, error);
}

bool host_output_can_rewrite(const HostOutput& output) { return output.handle >= 0 && !output.temporary.empty(); }

bool host_output_rewrite(HostOutput& output, uint64_t offset, const void* bytes, size_t size) {
    if (output.error != 0) return false;
    if (!host_output_can_rewrite(output)) return output_failed(output, ESPIPE);
    const auto* data = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(descriptor(output.handle), data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return output_failed(output, errno);
        }
        if (n == 0) return output_failed(output, EIO);
        done += static_cast<size_t>(n);
    }
    return true;
}

bool host_output_finish(HostOutput& output) {
    if (output.handle < 0) {
        output_failed(output, EBADF);
    } else {
        // The nameless temporary gets its name just before it replaces the target.
        if (output.nameless && output.error == 0) {
            int error = link_nameless(descriptor(output.handle), output.temporary);
            if (error != 0) output_failed(output, error);
        }
        bool named = !output.nameless || output.error == 0;
        if (close(descriptor(output.handle)) != 0) output_failed(output, errno);
        output.handle = -1;
        if (!named) output.temporary.clear();
    }
    if (!output.temporary.empty()) {
        if (output.error == 0 && rename(output.temporary.c_str(), output.target.c_str()) != 0) {
            output_failed(output, errno);
        }
        if (output.error != 0) unlink(output.temporary.c_str());
        output.temporary.clear();
    }
    output.nameless = false;
    return output.error == 0;
}

void host_output_abandon(HostOutput& output) {
    if (output.handle >= 0) close(descriptor(output.handle));
    output.handle = -1;
    // A nameless temporary goes with its descriptor.
    if (!output.temporary.empty() && !output.nameless) unlink(output.temporary.c_str());
    output.temporary.clear();
    output.nameless = false;
}

bool host_output_write_file(const std::string& path, const void* bytes, size_t size, int& error) {
    HostOutput output;
    bool ok = host_output_open(output, path) && host_output_write(output, bytes, size);
    ok = host_output_finish(output) && ok;
    error = output.error;
    return ok;
}

bool host_standard_output_flushed(int& error) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return true;
    error = flushed ? 0 : errno;
    return false;
}

}  // namespace veska
