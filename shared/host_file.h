// Host files, the one place where the emulator touches the operating
// system's file calls: ROM and cartridge images are read, K7 files are read
// and written one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct HostFile {
    intptr_t handle = -1;  // -1: not open
};

// Opens an existing regular file for reading; other readers may have it
// open too. False for a missing, unreadable or non-regular file.
bool host_file_open_read(HostFile& file, const std::string& path);

// Opens a file for reading and writing, creating it empty if it does not
// exist, and takes an exclusive lock so no other program can open it at the
// same time. Positioned at the start. False on any failure (the lock held
// elsewhere included).
bool host_file_open_exclusive(HostFile& file, const std::string& path);

// Opens an existing regular file for reading only, with the exclusive lock
// of host_file_open_exclusive. Never creates, never waits: the open does not
// block (a FIFO is refused once fstat has seen it). False on any failure.
bool host_file_open_existing_locked(HostFile& file, const std::string& path);

bool host_file_is_open(const HostFile& file);

// Reads up to `size` bytes at the file position: the count read (0 at the
// end of the file), or -1 on an error.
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
