// The file dialogs of "&Open k7", "&Load cartridge" and the state files. Only the platform's
// dialog is used here, so the commands build and are tested without Qt.
#include "file_commands.h"

#include <filesystem>

#include "driver.h"
#include "host_file.h"
#include "machine.h"
#include "state.h"

namespace veska {

void tape_open() {
    OpenFileRequest request;
    request.owner = main_window;
    request.filters = {{"K7 Files (*.k7)", "*.k7"}, {"All Files (*.*)", "*.*"}};
    request.initial_directory = program_directory;
    request.default_extension = "k7";
    request.show_read_only = true;
    request.read_only_checked = true;
    request.create_prompt = true;
    OpenFileResult choice = platform_open_file_dialog(request);
    if (!choice.accepted) return;
    // The dialog has asked before a missing file is created.
    tape_insert(choice.path, choice.read_only, true);
}

void load_cartridge() {
    OpenFileRequest request;
    request.owner = main_window;
    request.filters = {{"Cartridge Files (*.rom)", "*.rom"}, {"All Files (*.*)", "*.*"}};
    request.initial_directory = program_directory;
    request.default_extension = "rom";
    request.show_read_only = false;
    OpenFileResult choice = platform_open_file_dialog(request);
    if (!choice.accepted) return;
    load_cartridge_file(choice.path);
}

OutsideFileKind outside_file_kind(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (extension == ".k7") return OutsideFileKind::TAPE;
    if (extension == ".rom") return OutsideFileKind::CARTRIDGE;
    return OutsideFileKind::OTHER;
}

bool open_outside_file(const std::string& path) {
    switch (outside_file_kind(path)) {
    case OutsideFileKind::TAPE: {
        // Nobody has been asked before creating a file, so a missing one is
        // an open error. Opening closes the tape that was in, whatever the
        // result; the menu then shows the drive as it is.
        bool inserted = tape_insert(path, true, false);
        update_tape_menu(device_settings.tape_unit);
        return inserted;
    }
    case OutsideFileKind::CARTRIDGE:
        // A loaded cartridge is replaced as by "&Unload cartridge" then
        // "&Load cartridge"; it stays when the new file cannot be opened,
        // which load_cartridge_file then reports.
        if (cartridge_slot.loaded) {
            HostFile probe;
            if (host_file_open_read(probe, path)) {
                host_file_close(probe);
                unload_cartridge();
            }
        }
        return load_cartridge_file(path);
    case OutsideFileKind::OTHER: break;
    }
    return false;
}

namespace {

OpenFileRequest state_file_request(bool save) {
    OpenFileRequest request;
    request.owner = main_window;
    request.filters = {{"VESKA state (*.vst)", "*.vst"}};
    request.initial_directory = program_directory;
    request.default_extension = "vst";
    request.save = save;
    return request;
}

}  // namespace

void state_save_command() {
    OpenFileResult choice = platform_open_file_dialog(state_file_request(true));
    if (!choice.accepted) return;
    std::string reason;
    if (!state_save_file(choice.path, reason)) report_state_error(reason);
}

void state_load_command() {
    OpenFileResult choice = platform_open_file_dialog(state_file_request(false));
    if (!choice.accepted) return;
    std::string reason;
    if (!state_load_file(choice.path, reason)) report_state_error(reason);
}

}  // namespace veska
