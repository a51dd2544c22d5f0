// veska-run's debugger: the breakpoints, watchpoints and symbols of its
// command line, what a stop prints, and --debug's console of commands on
// stdin and stdout.
#pragma once

#include <cstdio>
#include <string>

#include "debug.h"

namespace veska {

struct RunOptions;

// Loads --symbols, then sets --break and --watch (names resolved with those
// symbols) and --break-undefined; with --debug the machine stops before its
// first instruction. False with `error`.
bool debug_begin(const RunOptions& options, std::string& error);
const SymbolTable& debug_symbols();

// A stop without the console: the stop, the registers and the instruction
// at PC, on stdout.
void print_stop(std::FILE* out);

// One console command; false when it is one that lets the machine go on
// (continue, step, next, finish, until) or quit (`quit` then set).
bool console_command(const std::string& line, std::FILE* out, bool& quit);

// Commands from `in` until one lets the machine go on: true; false after
// quit or the end of the input.
bool console_session(std::FILE* in, std::FILE* out);

}  // namespace veska
