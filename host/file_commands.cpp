// The file dialogs of "&Open k7" and "&Load cartridge". Only the platform's
// dialog is used here, so the commands build and are tested without Qt.
#include "file_commands.h"

#include "driver.h"
#include "machine.h"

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
