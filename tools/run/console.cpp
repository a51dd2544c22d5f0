#include "console.h"

#include <editline/readline.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sstream>
#include <vector>

#include "cli.h"
#include "cpu.h"
#include "driver.h"
#include "machine.h"
#include "run_options.h"

namespace veska {

namespace {

SymbolTable symbols;

constexpr int DEFAULT_DIS_LINES = 8;
constexpr uint32_t DEFAULT_MEM_BYTES = 64;

const char HELP[] =
    "Commands (short forms in brackets); addresses are numbers ($hex, 0xhex,\n"
    "decimal, %binary), names from --symbols, or NAME+N:\n"
    "  break (b) ADDR[,COND]   breakpoint; COND e.g. A==$20, [$2010]!=0\n"
    "  break (b)               list breakpoints and watchpoints\n"
    "  watch (w) ADDR[-END][:r|w|rw]   watchpoint (default: writes)\n"
    "  delete (d) N | wN       delete breakpoint N, or watchpoint N\n"
    "  continue (c)            run until a stop\n"
    "  step (s) [N]            one instruction (N of them)\n"
    "  next (n) [N]            the same, over JSR, BSR, LBSR and SWI\n"
    "  finish (f)              to the return of the current routine\n"
    "  until (u) ADDR          run to ADDR\n"
    "  regs (r) [REG=VALUE...] registers, or set them\n"
    "  mem (m) ADDR [N]        N bytes (default 64) as hex and characters\n"
    "  write (wr) ADDR BYTE... store bytes as the processor would\n"
    "  dis (l) [ADDR] [N]      N instructions (default 8) from ADDR (default PC)\n"
    "  stack (bt)              return addresses on S\n"
    "  quit (q)                end the run\n"
    "  help (h, ?)             this list\n";

// A step command run N times is N steps: the first now, the others after
// each stop.
int pending_steps = 0;
StepMode pending_mode = StepMode::NONE;

std::vector<std::string> words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> result;
    std::string word;
    while (stream >> word) result.push_back(word);
    return result;
}

std::string rest_after(const std::string& line, size_t word_count) {
    size_t at = 0;
    for (size_t i = 0; i < word_count; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) return "";
    }
    const size_t start = line.find_first_not_of(" \t", at);
    return start == std::string::npos ? "" : line.substr(start);
}

bool is(const std::string& word, const char* full, const char* short_form) {
    return word == full || word == short_form;
}

void list_points(std::FILE* out) {
    if (debugger.breakpoints.empty() && debugger.watchpoints.empty()) std::fprintf(out, "no breakpoints or watchpoints\n");
    for (const Breakpoint& breakpoint : debugger.breakpoints) {
        std::fprintf(out, "%s\n", breakpoint_line(breakpoint, symbols).c_str());
    }
    for (const Watchpoint& watchpoint : debugger.watchpoints) {
        std::fprintf(out, "%s\n", watchpoint_line(watchpoint, symbols).c_str());
    }
}

// The number of the breakpoint or watchpoint added; 0 with `error`.
uint32_t add_breakpoint(const std::string& text, std::string& error) {
    uint16_t address = 0;
    BreakCondition condition;
    if (!parse_breakpoint(text, symbols, address, condition, error)) return 0;
    return debugger_add_breakpoint(address, condition);
}

uint32_t add_watchpoint(const std::string& text, std::string& error) {
    Watchpoint watchpoint;
    if (!parse_watchpoint(text, symbols, watchpoint, error)) return 0;
    return debugger_add_watchpoint(watchpoint);
}

bool parse_count(const std::vector<std::string>& args, size_t at, uint64_t fallback, uint64_t& count) {
    count = fallback;
    return args.size() <= at || (parse_number(args[at], count) && count > 0);
}

void start_steps(StepMode mode, uint64_t count) {
    pending_mode = mode;
    pending_steps = static_cast<int>(std::min<uint64_t>(count, 1u << 30)) - 1;
    debugger_resume(mode);
}

// The console's input as read but not yet taken as lines. It is read with
// read(2) after poll(2), never through stdio's buffer, so that a signal is
// seen within CONSOLE_POLL_MS however it falls.
constexpr int CONSOLE_POLL_MS = 200;
std::string input_pending;
bool input_ended = false;
bool input_discarding = false;  // the rest of an over-long line is passed over

enum class LineRead { LINE, TOO_LONG, INTERRUPTED, END };

// A line of input; END at the end of the input or once `stop` is set,
// INTERRUPTED when a Ctrl+C came first (the request is taken).
LineRead read_line(std::FILE* in, const ConsoleSignals& signals, std::string& line) {
    const int fd = fileno(in);
    for (;;) {
        if (signals.stop != nullptr && signals.stop->load()) return LineRead::END;
        const size_t newline = input_pending.find('\n');
        if (newline != std::string::npos || input_ended) {
            const size_t end = newline != std::string::npos ? newline : input_pending.size();
            const bool whole = !input_discarding;
            line = input_pending.substr(0, end);
            input_pending.erase(0, newline != std::string::npos ? end + 1 : end);
            input_discarding = false;
            if (!whole) return LineRead::TOO_LONG;
            if (newline != std::string::npos || !line.empty()) return LineRead::LINE;
            return LineRead::END;
        }
        if (input_pending.size() > CONSOLE_LINE_MAX_BYTES) {
            input_pending.clear();
            input_discarding = true;
        }
        if (signals.pause != nullptr && signals.pause->exchange(false)) return LineRead::INTERRUPTED;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, CONSOLE_POLL_MS) <= 0) continue;  // a signal or the time out: look again
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            input_pending.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            input_ended = true;
        }
    }
}

// A line typed at a terminal, with the line editor: the arrows move in it
// and bring back the commands typed before (this run's history). A signal
// interrupts the editor's read: SIGTERM ends the input, Ctrl+C gives a new
// prompt.
LineRead read_terminal_line(std::FILE* in, std::FILE* out, const ConsoleSignals& signals, std::string& line) {
    rl_instream = in;
    rl_outstream = out;
    for (;;) {
        if (signals.stop != nullptr && signals.stop->load()) return LineRead::END;
        errno = 0;
        char* text = readline("(veska) ");
        if (text != nullptr) {
            line = text;
            std::free(text);
            if (line.size() > CONSOLE_LINE_MAX_BYTES) return LineRead::TOO_LONG;
            if (!line.empty()) add_history(line.c_str());
            return LineRead::LINE;
        }
        if (errno != EINTR) return LineRead::END;
        if (signals.stop != nullptr && signals.stop->load()) return LineRead::END;
        if (signals.pause != nullptr && signals.pause->exchange(false)) return LineRead::INTERRUPTED;
    }
}

// The command before, which an empty line at a terminal gives again.
std::string last_command;

}  // namespace

bool debug_begin(const RunOptions& options, std::string& error) {
    debugger.stop_on_undefined = options.break_undefined;
    if (!options.symbols_path.empty() && !load_symbol_file(options.symbols_path, symbols, error)) return false;
    for (const std::string& text : options.breaks) {
        if (add_breakpoint(text, error) == 0) {
            error = "--break " + text + ": " + error;
            return false;
        }
    }
    for (const std::string& text : options.watches) {
        if (add_watchpoint(text, error) == 0) {
            error = "--watch " + text + ": " + error;
            return false;
        }
    }
    if (options.debug_console) debugger_pause();
    return true;
}

const SymbolTable& debug_symbols() { return symbols; }

void print_stop(std::FILE* out) {
    std::fprintf(out, "%s\n%s\n%s\n", stop_text(debugger.stop, symbols).c_str(), registers_text().c_str(),
                 format_line(disassemble_at(cpu.PC, symbols)).c_str());
    std::fflush(out);
}

bool console_command(const std::string& line, std::FILE* out, bool& quit) {
    const std::vector<std::string> args = words(line);
    if (args.empty()) return true;
    const std::string& command = args[0];
    std::string error;
    uint64_t count = 0;
    if (is(command, "help", "h") || command == "?") {
        std::fputs(HELP, out);
    } else if (is(command, "break", "b")) {
        if (args.size() == 1) {
            list_points(out);
        } else if (const uint32_t number = add_breakpoint(rest_after(line, 1), error); number != 0) {
            std::fprintf(out, "breakpoint %u at %s\n", static_cast<unsigned>(number),
                         address_text(debugger.breakpoints.back().address, symbols).c_str());
        }
    } else if (is(command, "watch", "w")) {
        if (args.size() == 1) {
            list_points(out);
        } else if (const uint32_t number = add_watchpoint(rest_after(line, 1), error); number != 0) {
            std::fprintf(out, "watchpoint w%u\n", static_cast<unsigned>(number));
        }
    } else if (is(command, "delete", "d")) {
        const bool watch = args.size() == 2 && !args[1].empty() && (args[1][0] == 'w' || args[1][0] == 'W');
        uint64_t number = 0;
        if (args.size() != 2 || !parse_number(watch ? args[1].substr(1) : args[1], number) || number == 0 ||
            number > UINT32_MAX) {
            error = "delete takes a breakpoint number, or w and a watchpoint number";
        } else {
            // By the number it was given, whatever was deleted before it.
            const auto wanted = static_cast<uint32_t>(number);
            const int index = watch ? debugger_watchpoint_index(wanted) : debugger_breakpoint_index(wanted);
            if (index < 0) {
                error = "no such " + std::string(watch ? "watchpoint" : "breakpoint");
            } else if (watch) {
                debugger_delete_watchpoint(static_cast<size_t>(index));
            } else {
                debugger_delete_breakpoint(static_cast<size_t>(index));
            }
        }
    } else if (is(command, "continue", "c")) {
        pending_steps = 0;
        debugger_resume(StepMode::NONE);
        return false;
    } else if (is(command, "step", "s") || is(command, "next", "n")) {
        if (!parse_count(args, 1, 1, count)) {
            error = "a count is a number above 0";
        } else {
            start_steps(command[0] == 's' ? StepMode::INSTRUCTION : StepMode::OVER, count);
            return false;
        }
    } else if (is(command, "finish", "f")) {
        start_steps(StepMode::OUT, 1);
        return false;
    } else if (is(command, "until", "u")) {
        uint16_t address = 0;
        if (args.size() == 2 && parse_address(args[1], symbols, address, error)) {
            pending_steps = 0;
            debugger_resume(StepMode::RUN_TO, address);
            return false;
        }
        if (error.empty()) error = "until takes an address";
    } else if (is(command, "regs", "r")) {
        for (size_t i = 1; i < args.size() && error.empty(); ++i) {
            const size_t equals = args[i].find('=');
            uint64_t value = 0;
            if (equals == std::string::npos || !parse_number(args[i].substr(equals + 1), value) || value > 0xFFFF ||
                !set_register(args[i].substr(0, equals), static_cast<uint16_t>(value))) {
                error = "'" + args[i] + "': registers are set as NAME=VALUE (A B D X Y U S PC DP CC)";
            }
        }
        if (error.empty()) std::fprintf(out, "%s\n", registers_text().c_str());
    } else if (is(command, "mem", "m")) {
        uint16_t address = 0;
        if (args.size() < 2 || args.size() > 3 || !parse_address(args[1], symbols, address, error)) {
            if (error.empty()) error = "mem takes ADDR [N]";
        } else if (!parse_count(args, 2, DEFAULT_MEM_BYTES, count) || count > 0x10000) {
            error = "mem: N is 1 to 65536";
        } else {
            std::fputs(memory_text(address, static_cast<uint32_t>(count)).c_str(), out);
        }
    } else if (is(command, "write", "wr")) {
        uint16_t address = 0;
        std::vector<uint8_t> bytes;
        for (size_t i = 2; i < args.size(); ++i) {
            uint64_t value = 0;
            if (!parse_number(args[i], value) || value > 0xFF) error = "'" + args[i] + "' is no byte";
            bytes.push_back(static_cast<uint8_t>(value));
        }
        if (args.size() < 3 || !parse_address(args[1], symbols, address, error)) {
            if (error.empty()) error = "write takes ADDR BYTE...";
        } else if (error.empty()) {
            // Into memory as it stands, as a store would leave it; the video
            // planes' cells are drawn again.
            for (uint8_t byte : bytes) debug_store8(address++, byte);
        }
    } else if (is(command, "dis", "l")) {
        uint16_t address = cpu.PC;
        if (args.size() > 3 || (args.size() >= 2 && !parse_address(args[1], symbols, address, error))) {
            if (error.empty()) error = "dis takes [ADDR] [N]";
        } else if (!parse_count(args, 2, DEFAULT_DIS_LINES, count) || count > 4096) {
            error = "dis: N is 1 to 4096";
        } else {
            for (const DisassembledLine& entry : disassemble_range(address, static_cast<int>(count), symbols)) {
                std::fprintf(out, "%s%s\n", entry.address == cpu.PC ? "> " : "  ", format_line(entry).c_str());
            }
        }
    } else if (is(command, "stack", "bt")) {
        const std::vector<uint16_t> returns = call_stack(16);
        if (returns.empty()) std::fprintf(out, "no return address on S\n");
        for (size_t i = 0; i < returns.size(); ++i) {
            std::fprintf(out, "#%zu %s\n", i, address_text(returns[i], symbols).c_str());
        }
    } else if (is(command, "quit", "q")) {
        quit = true;
        return false;
    } else {
        error = "unknown command '" + command + "' (help lists them)";
    }
    if (!error.empty()) std::fprintf(out, "error: %s\n", printable_text(error).c_str());
    std::fflush(out);
    return true;
}

bool console_session(std::FILE* in, std::FILE* out, const ConsoleSignals& signals) {
    // The rest of a step command with a count goes on at once.
    if (pending_steps > 0 && debugger.stop.reason == StopReason::STEP) {
        --pending_steps;
        debugger_resume(pending_mode);
        return true;
    }
    pending_steps = 0;
    print_stop(out);
    if (std::ferror(out)) return false;
    const bool terminal = isatty(fileno(in)) != 0;
    std::string line;
    for (;;) {
        const LineRead got = terminal ? read_terminal_line(in, out, signals, line) : read_line(in, signals, line);
        if (got == LineRead::END) return false;
        if (got == LineRead::INTERRUPTED) {
            // Ctrl+C at the prompt: a fresh prompt, the machine still
            // stopped; a script's log shows where it came.
            std::fputs(terminal ? "\n" : "(veska) ^C\n", out);
            std::fflush(out);
            continue;
        }
        if (got == LineRead::TOO_LONG) {
            std::fprintf(out, "error: a command is at most %zu bytes\n", CONSOLE_LINE_MAX_BYTES);
        } else {
            if (terminal) {
                // An empty line gives the last command again (a step, a next...).
                if (words(line).empty()) {
                    line = last_command;
                } else {
                    last_command = line;
                }
            } else {
                // A script's commands are echoed, so that its output reads
                // as a session; its empty lines do nothing.
                std::fprintf(out, "(veska) %s\n", printable_text(line).c_str());
            }
            bool quit = false;
            if (!console_command(line, out, quit)) return !quit && !std::ferror(out);
        }
        // Output that cannot be written ends the run, which then says so.
        if (std::ferror(out)) return false;
    }
}

}  // namespace veska
