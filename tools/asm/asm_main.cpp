// veska-asm: assembles 6809 source into a raw binary, a fixed-size ROM
// image, an MO5 program file, S-records, Intel HEX, a tape file or a
// cartridge image, with an
// optional listing, symbol table and dependency file.
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "asm.h"
#include "cli.h"
#include "host_file.h"

namespace veska {

namespace {

// SIGINT and SIGTERM: before any output is open the program just ends;
// while the outputs are written, they are all abandoned (no temporary
// stays) and the program ends with the same status, 128 + the signal.
std::atomic<bool> interrupted{false};
std::atomic<bool> writing{false};
volatile std::sig_atomic_t interrupt_signal = 0;

void on_interrupt(int signal) {
    interrupt_signal = signal;
    interrupted = true;
    if (!writing) _exit(128 + signal);
}

void catch_signals() {
    catch_stop_signals(on_interrupt);
    host_output_set_interrupt(&interrupted);
}

// Output names are files to write: an empty one is a bad argument.
void take_file_name(const std::string& option, const std::string& text, std::string& field) {
    if (text.empty()) throw CliError(option + ": the file name is empty", false);
    field = text;
}

struct CommandLine {
    std::string source;
    std::string output;
    std::string listing;
    std::string symbols;
    std::string depfile;
    bool base_given = false;
    bool size_given = false;
    OutputFormat format = FORMAT_RAW;
    AsmOptions options;
};

// A number within [low, high], or a bad argument.
int64_t number_argument(const std::string& option, const std::string& text, int64_t low, int64_t high) {
    int64_t value = 0;
    if (!parse_signed_number(text, value) || value < low || value > high) {
        throw CliError("bad value '" + text + "' for " + option, false);
    }
    return value;
}

// Parses the arguments into `line`; the exit status if the program stops here.
std::optional<int> parse_command_line(int argc, char** argv, CommandLine& line) {
    CLI::App app("", "veska-asm");
    cli_begin(app, "[options] SOURCE.asm");
    app.footer("Numbers may be decimal, $hex, 0xhex or %binary.");
    auto value = [&](const char* names, const char* value_name, const char* help, std::string& field) {
        std::string option = names;
        option = option.substr(option.find(',') + 1);
        cli_value(app, names, value_name, help,
                  [option, &field](const std::string& text) { take_file_name(option, text, field); });
    };

    value("-o,--output", "FILE", "file to write (default: SOURCE with the format's extension)", line.output);
    cli_value(app, "--format", "FORMAT",
              "raw (the bytes, the default), bin (the MO5's LOADM program\n"
              "file), srec (S1/S9), ihex (Intel HEX), k7 (tape file for the\n"
              "free ROM's LOAD), rom (cartridge from $B000)",
              [&](const std::string& text) {
                  if (!parse_output_format(text, line.format)) {
                      throw CliError("bad value '" + text + "' for --format", false);
                  }
              });
    cli_value(app, "--base", "ADDR", "with --size N: write exactly N bytes from ADDR;\n"
              "bytes outside are an error",
              [&](const std::string& text) {
                  line.options.base = static_cast<uint32_t>(number_argument("--base", text, 0, 0xFFFF));
                  line.base_given = true;
              });
    cli_value(app, "--size", "N", "see --base",
              [&](const std::string& text) {
                  line.options.size = static_cast<uint32_t>(number_argument("--size", text, 1, 0x10000));
                  line.size_given = true;
              });
    cli_value(app, "--fill", "BYTE", "value of the bytes that no line writes (default $FF)",
              [&](const std::string& text) {
                  line.options.fill = static_cast<uint8_t>(number_argument("--fill", text, 0, 0xFF));
              });
    value("--listing", "FILE", "write address, bytes and source of every line", line.listing);
    value("--symbols", "FILE", "write every symbol and its value, sorted by name", line.symbols);
    value("--depfile", "FILE", "write a make-style list of the source files read", line.depfile);
    cli_value(app, "-I,--include-dir", "DIR", "also look for INCLUDE and INCLUDEBIN files in DIR",
              [&](const std::string& text) { line.options.include_dirs.push_back(text); });
    cli_value(app, "-D,--define", "NAME=VAL", "define a symbol before the first line",
              [&](const std::string& definition) {
                  size_t equals = definition.find('=');
                  std::string name = definition.substr(0, equals);
                  int64_t number = 1;
                  if (name.empty() || (equals != std::string::npos &&
                                       !parse_signed_number(std::string_view(definition).substr(equals + 1), number))) {
                      throw CliError("bad definition '" + definition + "'", false);
                  }
                  line.options.defines.emplace_back(name, number);
              });
    cli_switch(app, "--global-dots", "names starting with '.' are ordinary names, not local to a label",
               [&] { line.options.dot_locals = false; });
    cli_value(app, "SOURCE", "", "", [&](const std::string& text) { line.source = text; });
    cli_end(app);

    CliChecks checks;
    checks.missing_value = [](const std::string& option) {
        throw CliError("missing value after " + option, false);
    };
    checks.extra_argument = [](const std::string& argument) {
        if (argument.size() > 1 && argument[0] == '-') throw CliError("unknown option " + argument);
        throw CliError("only one source file may be given", false);
    };
    checks.finish = [&] {
        if (line.source.empty()) throw CliError("no source file");
        if (line.base_given != line.size_given) throw CliError("--base and --size go together", false);
        if (line.base_given && line.options.base + static_cast<uint64_t>(line.options.size) > 0x10000) {
            throw CliError("--base + --size passes $FFFF", false);
        }
    };
    std::optional<int> status = cli_parse(app, argc, argv, checks);
    if (status) return status;
    line.options.fixed_image = line.base_given;
    if (line.output.empty()) {
        size_t dot = line.source.find_last_of('.');
        size_t slash = line.source.find_last_of('/');
        bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        line.output = (has_extension ? line.source.substr(0, dot) : line.source) + output_extension(line.format);
    }
    return std::nullopt;
}

}  // namespace

}  // namespace veska

using namespace veska;

int main(int argc, char** argv) {
    catch_signals();
    CommandLine line;
    if (std::optional<int> status = parse_command_line(argc, argv, line)) return *status;
    AsmResult result = assemble_file(line.source, line.options);
    for (const std::string& error : result.errors) std::fprintf(stderr, "%s\n", printable_text(error).c_str());
    if (!result.ok) return 1;

    std::string content;
    std::string error;
    if (!format_output(line.format, result, line.options.fill, content, error)) {
        std::fprintf(stderr, "veska-asm: %s\n", printable_text(error).c_str());
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> outputs;
    outputs.emplace_back(line.output, std::move(content));
    if (!line.listing.empty()) outputs.emplace_back(line.listing, result.listing);
    if (!line.symbols.empty()) outputs.emplace_back(line.symbols, format_symbols(result.symbols));
    if (!line.depfile.empty()) outputs.emplace_back(line.depfile, format_depfile(line.output, result.files));
    writing = true;
    if (interrupted) return 128 + interrupt_signal;
    bool written = write_files_atomically(outputs, error, &interrupted);
    if (interrupted) return 128 + interrupt_signal;
    if (!written) {
        std::fprintf(stderr, "veska-asm: %s\n", printable_text(error).c_str());
        return 1;
    }
    return 0;
}
