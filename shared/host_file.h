// Host files, the one place where the emulator and its tools touch the
// operating system's file calls: ROM and cartridge images are read, K7 files
// are read and written one byte at a time, and the tools' outputs (pictures,
// sound, assembled files) are written so that they never clobber anything.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace veska {

// Reasons of our own for refusing what opened but is no file of bytes; the
// other error numbers are the operating system's (errno).
constexpr int HOST_FILE_IS_FIFO = -1;
constexpr int HOST_FILE_IS_SOCKET = -2;
constexpr int HOST_FILE_IS_DEVICE = -3;
constexpr int HOST_FILE_LOCKED = -4;  // another program holds its lock
constexpr int HOST_FILE_NO_READER = -5;    // an output FIFO that nobody has open for reading
constexpr int HOST_FILE_STALLED = -6;      // an output pipe or device that took nothing for too long
constexpr int HOST_FILE_INTERRUPTED = -7;  // a wait for room given up at the program's request

// How long a write to a pipe or a device waits for its reader to take
// something before it fails.
constexpr int HOST_OUTPUT_STALL_SECONDS = 10;

struct HostFile {
    intptr_t handle = -1;  // -1: not open
    std::string path;      // as opened, for messages
    uint64_t size = 0;     // the file's size when it was opened
    int error = 0;         // why the last call on it failed; 0 if none has
};

// Opens an existing regular file for reading; other readers may have it
// open too. False for a missing, unreadable or non-regular file (a FIFO, a
// socket, a directory or a device), at once: the open never waits.
bool host_file_open_read(HostFile& file, const std::string& path);

// How a K7 file is opened. A file opened without `write` can still be locked.
struct HostFileAccess {
    bool write = true;   // for reading and writing; else for reading only
    bool create = true;  // a missing file is created empty
};

// Opens a regular file or a character device and locks it: a lock of its
// own for writing, so that no other program can open it at the same time,
// a shared one for reading only, so that other readers may open it too
// while a writer may not. Positioned at the start. False on any failure
// (a lock held elsewhere that excludes this one included), at once.
// A device is read without ever waiting: when it has no byte ready, the
// read finds the end of the file (host_file_read's 0), as past the end of a
// tape; a write that it cannot take at once fails.
bool host_file_open_exclusive(HostFile& file, const std::string& path, HostFileAccess access = {});

// Opens an existing regular file for reading only, with the shared lock of
// host_file_open_exclusive. Never creates, never waits: the open does not
// block (a FIFO is refused once fstat has seen it). False on any failure.
bool host_file_open_existing_locked(HostFile& file, const std::string& path);

bool host_file_is_open(const HostFile& file);

// Reads up to `size` bytes at the file position: the count read (0 at the
// end of the file, or when a device has nothing ready), or -1 on an error.
long host_file_read(HostFile& file, uint8_t* buffer, size_t size);

// Writes `size` bytes at the file position; false unless all were written.
bool host_file_write(HostFile& file, const uint8_t* buffer, size_t size);

bool host_file_seek_start(HostFile& file);
bool host_file_seek_end(HostFile& file);

// The file position in bytes, or -1 on an error.
int64_t host_file_position(HostFile& file);
// Moves to `position` bytes from the start (past the end is allowed).
bool host_file_seek_to(HostFile& file, int64_t position);

void host_file_close(HostFile& file);

// The text of an error number of these functions ("Is a directory").
std::string host_file_error_text(int error);

// A file being written. Its bytes go to a new temporary file in the
// target's directory, which replaces the target only when
// host_output_finish succeeds. The temporary has no name while it is
// written (O_TMPFILE) where the file system allows it, so a program killed
// meanwhile leaves nothing behind; elsewhere it is a short hidden name of
// the target's own (host_output_temporary_name), created exclusively, which
// the next write to that target removes if a killed run left it. A target
// that is a symbolic link is followed: the file it names is replaced and the
// link stays. An existing target that is no regular file (a device such as
// /dev/stdout, a FIFO) is written directly in place, without ever blocking:
// a FIFO that no process reads is refused at once (HOST_FILE_NO_READER), and
// a write waits for room only until the reader has taken nothing for
// HOST_OUTPUT_STALL_SECONDS (HOST_FILE_STALLED) or the interrupt flag is set
// (HOST_FILE_INTERRUPTED). A directory is an error.
struct HostOutput {
    intptr_t handle = -1;   // -1: not open
    std::string path;       // as given, for messages
    std::string target;     // the file that the temporary replaces
    std::string temporary;  // the temporary's name; empty when written in place
    bool nameless = false;  // the temporary has no name yet (O_TMPFILE): linked as `temporary` at the end
    int error = 0;          // the first failure's error number; 0 while none
};

bool host_output_open(HostOutput& output, const std::string& path);
// The name, in the target's directory, of the temporary written in place of
// O_TMPFILE's nameless file: a dot, sixteen hexadecimal digits drawn from the
// target's full name and ".part"; short, so that any target name fits.
std::string host_output_temporary_name(const std::string& target);
// A flag (set from a signal handler) that ends every wait for room in a
// pipe or a device; null for none. Outputs already waiting see it within a
// tenth of a second.
void host_output_set_interrupt(const std::atomic<bool>* flag);
// Appends bytes; false (and nothing more is written) after any failure.
bool host_output_write(HostOutput& output, const void* bytes, size_t size);
// Whether bytes already written can be written again (false in place,
// where the target may be a pipe).
bool host_output_can_rewrite(const HostOutput& output);
// Writes bytes again at `offset`, e.g. a header whose sizes are known last.
bool host_output_rewrite(HostOutput& output, uint64_t offset, const void* bytes, size_t size);
// Closes, and renames the temporary over the target. False if anything
// failed since the open; the temporary is then removed and the target left
// as it was.
bool host_output_finish(HostOutput& output);
// Closes and removes the temporary; the target stays as it was.
void host_output_abandon(HostOutput& output);

// The whole of a file at once, through a HostOutput. On failure `error`
// holds the reason.
bool host_output_write_file(const std::string& path, const void* bytes, size_t size, int& error);

// Flushes the standard output; false when something written to it was lost
// (a full disk, a reader gone), with the system's reason in `error`, or 0
// when an earlier write failed and its reason is gone with its bytes.
bool host_standard_output_flushed(int& error);

}  // namespace veska
