// Whole files at once, for the state files and the tools' inputs: a bounded
// read that never waits on what it opens, and a write that never leaves a
// file half written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veska {

// Reads a whole regular file of at most `max_bytes`, its size checked
// before anything is read; `kind` names what it should be, for the reason
// ("too large for a symbol file (N bytes)"). The open does not block, so
// directories, FIFOs and devices are refused at once. False with `reason`.
bool read_whole_file_of_kind(const std::string& path, size_t max_bytes, const char* kind,
                             std::vector<uint8_t>& bytes, std::string& reason);

// The same for a state file.
bool read_whole_regular_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes,
                             std::string& reason);

// Writes `bytes` through host_output_write_file: a temporary file beside
// `path` renamed over it, so a failed write leaves the old file whole (a
// device or FIFO is written in place). False with `reason`.
bool write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason);

}  // namespace veska
