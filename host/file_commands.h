// The menu commands that choose a file: "&Open k7", "&Load cartridge",
// Tools > "Save state..." and "Load state...". They ask the user (the file
// dialog, and before creating a K7 file) and hand the chosen path to the
// part that acts on it, tape_insert, load_cartridge_file, state_save_file
// and state_load_file, which raise the messages and set the menu; a state
// file's failure is reported with report_state_error.
#pragma once

namespace veska {

void tape_open();
void load_cartridge();
void state_save_command();
void state_load_command();

}  // namespace veska
