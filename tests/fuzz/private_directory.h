// A directory of the fuzzing process's own (mkdtemp, mode 0700, under
// $TMPDIR), so that no other process, another fuzzing job included, can
// touch the files in it; removed with them when the process ends.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

struct PrivateDirectory {
    std::string directory;
    explicit PrivateDirectory(const char* purpose) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/veska-fuzz-" +
                              purpose + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "cannot make a private directory %s: %s\n", pattern.c_str(), std::strerror(errno));
            std::abort();
        }
        directory = pattern;
    }
    ~PrivateDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
};
