// What the command-line tools share: their number syntax, and the CLI11
// set-up that gives them one help layout, --version and the exit statuses.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veska {

// A number as the tools take it: decimal, $hex, 0xhex or %binary. False on
// an empty text, a stray character or a value beyond 64 bits.
bool parse_number(std::string_view text, uint64_t& value);

// The same with an optional leading '-', within int64_t.
bool parse_signed_number(std::string_view text, int64_t& value);

// SIGINT and SIGTERM call `handler` without restarting a call that waits,
// so that it returns at once; SIGPIPE is ignored, so that a reader gone
// makes writes fail (EPIPE), which the tool reports, instead of killing it
// silently.
void catch_stop_signals(void (*handler)(int));

// The project's version, e.g. "7.0".
const char* veska_version();

// `status`, once the standard output is flushed whole; otherwise 1, after
// "PROGRAM: cannot write the standard output: REASON" on stderr (the
// reason `write_error`, an errno value, if the failed write gave one). The
// last thing a tool does before it ends.
int standard_output_status(const std::string& program, int status, int write_error = 0);

// Prints `text` whole on the standard output, then as standard_output_status.
int print_standard_output(const std::string& program, const std::string& text);

// A message's text as a terminal should get it: valid UTF-8 and line ends
// as they are, other control characters as \t, \r or \xHH, and each byte
// of invalid UTF-8 as \xHH, so that no file name or source line can garble
// the terminal.
std::string printable_text(std::string_view text);

// A bad argument, with the tool's own message. `with_help`: the help text
// follows the message.
struct CliError : CLI::ParseError {
    explicit CliError(const std::string& message, bool with_help = true)
        : CLI::ParseError("CliError", message, 2), help(with_help) {}
    bool help;
};

// Help laid out as "usage: NAME SYNOPSIS", the description, the options in
// the order they were added, then the footer.
void cli_begin(CLI::App& app, const std::string& synopsis);

// An option whose value is handed to `take` as soon as it is read, so that
// options act in command-line order, and a repeated one again each time.
// `take` throws CliError to refuse the value.
CLI::Option* cli_value(CLI::App& app, const std::string& names, const std::string& value_name,
                       const std::string& help, std::function<void(const std::string&)> take);

// The same for an option without a value.
CLI::Option* cli_switch(CLI::App& app, const std::string& names, const std::string& help,
                        std::function<void()> take);

// Adds --help and --version after the tool's own options.
void cli_end(CLI::App& app);

// What a tool does beyond its options; each throws CliError to refuse.
struct CliChecks {
    // An option given last, without its value (its name as CLI11 gives it).
    std::function<void(const std::string& option)> missing_value;
    // The first argument that is neither an option nor a wanted operand.
    std::function<void(const std::string& argument)> extra_argument;
    // After all the arguments: what concerns several of them.
    std::function<void()> finish;
};

// Parses the command line. Nothing: run. Otherwise the exit status: 0 after
// --help or --version (printed on stdout), 2 after a bad argument, whose
// message went to stderr as "NAME: message".
std::optional<int> cli_parse(CLI::App& app, int argc, char** argv, const CliChecks& checks);

}  // namespace veska
