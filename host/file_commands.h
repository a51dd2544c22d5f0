// The menu commands that choose a file: "&Open k7" and "&Load cartridge".
// They ask the user (the open-file dialog, and before creating a K7 file)
// and hand the chosen path to the part that acts on it, tape_insert and
// load_cartridge_file, which raise the messages and set the menu.
#pragma once

void tape_open();
void load_cartridge();
