/*
 * Gives the command-line tools one way to read numbers, catch stop signals and parse arguments on
 * top of CLI11. A tool calls cli_begin, adds its options with cli_value and cli_switch, then calls
 * cli_end and cli_parse, in that order. The options' callbacks run while the line is still being
 * read and can end the parse by throwing. cli_parse turns CLI11's exceptions into output and an
 * exit status; without a status, the tool goes on to its work.
 */
#include "cli.h"

#include <csignal>
#include <cstdio>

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
    std::fprintf(stderr, "%s: %s\n%s", app.get_name().c_str(), message.c_str(), with_help ? app.help().c_str() : "");
    return 2;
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
            // Called without a test, as missing_value is, so both must be set; `finish` may be
            // empty.
            checks.extra_argument(app.remaining().front());
            throw CliError("unexpected argument '" + app.remaining().front() + "'");
        }
        if (checks.finish) checks.finish();
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return 0;
    } catch (const CliError& error) {
        return refuse(app, error.what(), error.help);
    } catch (const CLI::ArgumentMismatch& error) {
        // "NAME: 1 required TEXT missing": the last option lacks its value.
        std::string message = error.what();
        // The sibling clauses do not catch what a handler throws, so a refusal needs its own try.
        // The name is the text before the colon, or the whole message if there is none.
        try {
            checks.missing_value(message.substr(0, message.find(':')));
        } catch (const CliError& refused) {
            return refuse(app, refused.what(), refused.help);
        }
        return refuse(app, message, true);
    } catch (const CLI::ParseError& error) {
        // Every type caught above derives from CLI::ParseError, so this clause has to stay last.
        return refuse(app, error.what(), true);
    }
    return std::nullopt;
}

}  // namespace veska
