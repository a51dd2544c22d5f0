// veska-run's debugger: the breakpoints, watchpoints and symbols of its
// command line, what a stop prints, and --debug's console of commands on
// stdin and stdout.
#pragma once

#include <atomic>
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

// What the signals ask while the console waits for a command. `stop`
// (SIGTERM) ends the session at once, as the end of the input does; a
// Ctrl+C at the prompt (`pause`, set by SIGINT) gives a new prompt and is
// taken there, so the machine does not stop again as soon as it goes on.
struct ConsoleSignals {
    const std::atomic<bool>* stop = nullptr;
    std::atomic<bool>* pause = nullptr;
};

// The longest command line taken; a longer one is refused whole.
constexpr size_t CONSOLE_LINE_MAX_BYTES = size_t{1} << 20;

// Commands from `in` until one lets the machine go on: true; false after
// quit, the end of the input, a stop signal, or output to `out` that
// could not be written.
bool console_session(std::FILE* in, std::FILE* out, const ConsoleSignals& signals);

}  // namespace veska
