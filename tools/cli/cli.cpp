#include "cli.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host_file.h"
#include "version.h"

namespace veska {

void catch_stop_signals(void (*handler)(int)) {
    // The zeroed flags leave SA_RESTART out, which lets an interrupted wait return with EINTR.
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

// "usage: NAME SYNOPSIS", the description, one line per option as
// "  -o, --output FILE      what it does", then the footer.
class CliFormatter : public CLI::Formatter {
public:
    explicit CliFormatter(std::string synopsis) : synopsis_(std::move(synopsis)) { column_width(25); }

    // Operands show only in the synopsis, as positional options are filtered out. The inherited
    // make_option calls the two overrides below for its left column.
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        std::string out = "usage: " + app->get_name() + " " + synopsis_ + "\n";
        // A paragraph of its own, also in the man page help2man makes of it.
        if (!app->get_description().empty()) out += "\n" + app->get_description() + "\n";
        out += "\n";
        for (const CLI::Option* option : app->get_options([](const CLI::Option* o) { return o->nonpositional(); }))
            out += make_option(option, false);
        if (!app->get_footer().empty()) out += "\n" + app->get_footer() + "\n";
        return out;
    }

    // CLI11 joins the names with a bare comma: "-o,--output" becomes "-o, --output".
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string names = option->get_name(positional, true);
        std::string spaced;
        for (char c : names) {
            spaced += c;
            if (c == ',') spaced += ' ';
        }
        return spaced;
    }

    // Replaces CLI11's own notes on type and default with the option text alone.
    std::string make_option_opts(const CLI::Option* option) const override {
        const std::string& text = option->get_option_text();
        return text.empty() ? "" : " " + text;
    }

private:
    std::string synopsis_;
};

int refuse(CLI::App& app, const std::string& message, bool with_help) {
    std::fprintf(stderr, "%s: %s\n%s", app.get_name().c_str(), printable_text(message).c_str(),
                 with_help ? app.help().c_str() : "");
    return 2;
}

// The length of the UTF-8 sequence at text[at], or 0 when none starts
// there (a stray continuation byte, an overlong or cut-short sequence, a
// surrogate, beyond U+10FFFF).
size_t utf8_sequence_length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

bool parse_number(std::string_view text, uint64_t& value) {
    uint64_t radix = 10;
    if (text.starts_with('$')) {
        radix = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('%')) {
        radix = 2;
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    uint64_t result = 0;
    for (char c : text) {
        // A character that is no hex digit maps to the radix itself, so one test refuses it along
        // with digits too large for the radix, such as 9 in binary.
        uint64_t digit = c >= '0' && c <= '9'   ? static_cast<uint64_t>(c - '0')
                         : c >= 'a' && c <= 'f' ? static_cast<uint64_t>(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? static_cast<uint64_t>(c - 'A' + 10)
                                                : radix;
        // Tests before multiplying, so nothing wraps. In decimal, 1844674407370955161 can still
        // take a final 5, which gives UINT64_MAX, but not a 6.
        if (digit >= radix || result > (UINT64_MAX - digit) / radix) return false;
        result = result * radix + digit;
    }
    value = result;
    return true;
}

bool parse_signed_number(std::string_view text, int64_t& value) {
    bool negative = text.starts_with('-');
    // Only one sign is taken: "--5" reaches parse_number as "-5" and fails there.
    if (negative) text.remove_prefix(1);
    uint64_t magnitude = 0;
    if (!parse_number(text, magnitude)) return false;
    constexpr uint64_t LARGEST = static_cast<uint64_t>(INT64_MAX);
    // 2^63 is accepted with a sign and refused without.
    if (magnitude > (negative ? LARGEST + 1 : LARGEST)) return false;
    // Modulo 2^64, which for -2^63 is INT64_MIN itself.
    value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

const char* veska_version() { return VESKA_VERSION; }

int standard_output_status(const std::string& program, int status, int write_error) {
    int error = 0;
    if (host_standard_output_flushed(error) && write_error == 0) return status;
    if (write_error != 0) error = write_error;
    std::fprintf(stderr, "%s: cannot write the standard output%s%s\n", program.c_str(), error != 0 ? ": " : "",
                 error != 0 ? std::strerror(error) : "");
    return 1;
}

int print_standard_output(const std::string& program, const std::string& text) {
    // Nothing is written before it: one buffer holds it all, so a failure is
    // seen, with its reason, at the flush.
    std::setvbuf(stdout, nullptr, _IOFBF, text.size() + 1);
    errno = 0;
    const bool written = std::fputs(text.c_str(), stdout) != EOF;
    return standard_output_status(program, 0, written ? 0 : errno);
}

std::string printable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++at;
            continue;
        }
        if (c >= 0x80) {
            const size_t length = utf8_sequence_length(text, at);
            // U+0080-U+009F are control characters too (a terminal may act
            // on them): their bytes are escaped.
            const bool control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
            if (length > 0 && !control) {
                out.append(text.substr(at, length));
                at += length;
                continue;
            }
        }
        if (c == '\n') {
            out += '\n';  // messages may be several lines
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
        ++at;
    }
    return out;
}

// Has to run before cli_end: the empty set_help_flag removes CLI11's own -h and --help, and adding
// those names while they exist would throw.
void cli_begin(CLI::App& app, const std::string& synopsis) {
    app.formatter(std::make_shared<CliFormatter>(synopsis));
    // Unknown arguments are the tool's to name, in its own words.
    app.allow_extras();
    // --help and --version come last in the list: cli_end adds them.
    app.set_help_flag();
}

CLI::Option* cli_value(CLI::App& app, const std::string& names, const std::string& value_name,
                       const std::string& help, std::function<void(const std::string&)> take) {
    CLI::Option* option = app.add_option_function<std::string>(names, std::move(take), help);
    option->option_text(value_name);
    option->trigger_on_parse();
    return option;
}

CLI::Option* cli_switch(CLI::App& app, const std::string& names, const std::string& help,
                        std::function<void()> take) {
    CLI::Option* option = app.add_flag_callback(names, std::move(take), help);
    option->trigger_on_parse();
    return option;
}

void cli_end(CLI::App& app) {
    // Both act where they are read, as every option does: what comes
    // before them on the command line must be right.
    cli_switch(app, "-h,--help", "show this text", [] { throw CLI::CallForHelp(); });
    // The version text is built here, so the app's name must already be set.
    app.set_version_flag("--version", app.get_name() + " " + veska_version(), "show the version")
        ->trigger_on_parse();
}

std::optional<int> cli_parse(CLI::App& app, int argc, char** argv, const CliChecks& checks) {
    try {
        app.parse(argc, argv);
        if (!app.remaining().empty()) {
            checks.extra_argument(app.remaining().front());
            throw CliError("unexpected argument '" + app.remaining().front() + "'");
        }
        if (checks.finish) checks.finish();
    } catch (const CLI::CallForHelp&) {
        return print_standard_output(app.get_name(), app.help());
    } catch (const CLI::CallForVersion& version) {
        return print_standard_output(app.get_name(), std::string(version.what()) + "\n");
    } catch (const CliError& error) {
        return refuse(app, error.what(), error.help);
    } catch (const CLI::ArgumentMismatch& error) {
        // "NAME: 1 required TEXT missing": the last option lacks its value.
        std::string message = error.what();
        try {
            checks.missing_value(message.substr(0, message.find(':')));
        } catch (const CliError& refused) {
            return refuse(app, refused.what(), refused.help);
        }
        return refuse(app, message, true);
    } catch (const CLI::ParseError& error) {
        return refuse(app, error.what(), true);
    }
    return std::nullopt;
}

}  // namespace veska
