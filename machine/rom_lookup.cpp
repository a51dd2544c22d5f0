// Where the system ROM image veska.sys is looked for: beside the program
// first, then in the user's and the system's data directories (the XDG base
// directories), so that an installed VESKA finds the ROM installed with it
// and a user's own ROM in ~/.local/share/veska wins over that one.
#include <cstdlib>
#include <filesystem>

#include "machine.h"

namespace veska {

namespace {

constexpr const char* ROM_IMAGE_NAME = "veska.sys";
constexpr const char* DEFAULT_DATA_DIRS = "/usr/local/share:/usr/share";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The base directories hold absolute paths only; a relative one is ignored.
void add_data_directory(std::vector<std::string>& candidates, const std::string& directory) {
    if (directory.empty() || directory.front() != '/') return;
    std::string path = directory;
    if (path.back() != '/') path += '/';
    candidates.push_back(path + "veska/" + ROM_IMAGE_NAME);
}

}  // namespace

std::vector<std::string> rom_image_candidates() {
    std::vector<std::string> candidates{program_directory + ROM_IMAGE_NAME};

    std::string data_home = environment("XDG_DATA_HOME");
    if (data_home.empty()) {
        std::string home = environment("HOME");
        if (!home.empty()) data_home = home + "/.local/share";
    }
    add_data_directory(candidates, data_home);

    std::string data_dirs = environment("XDG_DATA_DIRS");
    if (data_dirs.empty()) data_dirs = DEFAULT_DATA_DIRS;
    size_t start = 0;
    while (start <= data_dirs.size()) {
        size_t end = data_dirs.find(':', start);
        if (end == std::string::npos) end = data_dirs.size();
        add_data_directory(candidates, data_dirs.substr(start, end - start));
        start = end + 1;
    }
    return candidates;
}

std::string rom_image_path() {
    if (!rom_image_override.empty()) return rom_image_override;
    std::vector<std::string> candidates = rom_image_candidates();
    for (const std::string& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    // None exists: opening the one beside the program fails and says so.
    return candidates.front();
}

}  // namespace veska
