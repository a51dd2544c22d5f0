// Inside the assembler: the state of one assembly and the operations that
// the pass driver, the expression evaluator and the operand encoder share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "asm.h"

namespace veska {

// Where a line comes from: an index into Assembly::files and a 1-based line.
struct SourcePlace {
    int file = 0;
    int line = 0;
};

struct Symbol {
    int64_t value = 0;
    bool known = false;  // false while it depends on a symbol not yet defined
    SourcePlace place;
    bool redefinable = false;  // defined by SET
    bool undefined = false;    // its value used a symbol defined nowhere (reported there)
};

// The value of an expression. `known` is false when it used a symbol that
// has no value yet (a forward reference in the first pass); `value` is then 0.
// `undefined` says that a symbol in it is defined nowhere: that use has been
// reported, so later uses of what depends on it are not.
struct ExprValue {
    int64_t value = 0;
    bool known = true;
    bool undefined = false;
};

// A numeric local label (`1`, referenced as `1b` or `1f`), in source order.
// `1b` and `1f` reach only the labels of their own section.
struct NumericLabel {
    int64_t number = 0;
    int64_t value = 0;
    bool known = false;
    int section = 0;
};

// A section: code and data with a location counter of its own, and its own
// scope for dot locals. A section that no ORG places follows the one before
// it in memory: the sections that hold bytes in the order they are first
// used, then the BSS sections, which only reserve space.
struct Section {
    std::string name;  // as first written; compared in any case
    bool bss = false;
    // Per pass.
    int rank = -1;          // order of first use in this pass; -1 while unused
    int64_t location = 0;   // its location counter while another section is current
    std::string scope;      // the last label of the section not starting with '.'
    int64_t end = 0;        // the highest location it reached
    bool has_content = false;
    int64_t low = 0;        // the bytes its lines wrote or reserved: [low, high)
    int64_t high = 0;
};

// A macro: its body lines as written, parameters not yet substituted.
struct Macro {
    std::vector<std::string> lines;
    SourcePlace place;
};

// One open IF: whether its lines are assembled, whether a branch was taken.
struct Conditional {
    bool enclosing_active = true;
    bool active = false;
    bool taken = false;
    bool else_seen = false;
    SourcePlace place;
};

// An INCLUDE or INCLUDEBIN file as it was looked for.
struct IncludedFile {
    int index = -1;      // in Assembly::files, or -1
    std::string reason;  // why it could not be read
};

struct SourceFile {
    std::string path;
    std::vector<std::string> lines;
    std::string bytes;  // the content of an INCLUDEBIN file
};

// One assembly: the source files, the symbols of this pass and of the one
// before it, and what each statement chose in earlier passes.
//
// Every pass runs over the same statements in the same order. A statement
// that may take a short or a long form (direct or extended, 5-, 8- or 16-bit
// offset) remembers the length it took; a later pass may lengthen it but
// never shorten it, so the passes settle instead of oscillating. When a pass
// changes neither a length nor a symbol, one more pass reports the errors
// and produces the bytes.
struct Assembly {
    const AsmOptions* options = nullptr;
    std::vector<SourceFile> files;
    std::map<std::string, int> file_index;  // path to index in files
    // INCLUDE and INCLUDEBIN as looked for: (including file, kind and name)
    // to the index in files, or -1 and the reason.
    std::map<std::pair<int, std::string>, IncludedFile> resolved_includes;

    int pass = 0;
    bool final_pass = false;
    bool lengths_grew = false;

    std::map<std::string, Symbol> symbols;           // defined so far in this pass
    std::map<std::string, Symbol> previous_symbols;  // as the previous pass ended
    std::vector<NumericLabel> numeric_labels;           // defined so far in this pass
    std::vector<NumericLabel> previous_numeric_labels;  // all of the previous pass
    std::set<std::string> reported_undefined;  // undefined names already reported
    std::vector<int> lengths;  // per statement: the length it took, 0 if never sized
    size_t statement = 0;      // index of the statement being assembled

    // Per line being assembled.
    SourcePlace place;
    int64_t location = 0;      // the location counter, `*`
    int64_t line_start = 0;    // `*` as the line started
    int direct_page = 0;       // SETDP
    std::string scope;         // the last label not starting with '.', in the current section
    bool ended = false;        // END seen
    int include_depth = 0;
    bool has_entry = false;    // END gave an address
    int64_t entry = 0;

    // Sections: index 0 is the default one, "code". Indices are given as the
    // sections are first named and stay the same in every pass.
    std::vector<Section> sections;
    int current_section = 0;
    int sections_used = 0;            // sections entered in this pass: the next rank
    bool section_directives = false;  // SECTION, CODE, DATA or BSS was assembled
    std::vector<int64_t> placements;  // per section, where the previous pass put it; -1 if unused

    // Macros and conditional assembly.
    std::map<std::string, Macro> macros;  // by upper-case name
    bool defining = false;                // between MACRO and its ENDM
    std::string defining_name;
    Macro defining_macro;
    int defining_depth = 0;               // MACRO lines nested inside the definition
    std::vector<std::string> macro_stack; // the macros being expanded, innermost last
    int macro_expansions = 0;             // numbers the expansions, for \@
    bool expansion_limit_reported = false;  // the nesting depth, reported once a pass
    std::vector<Conditional> conditionals;

    // The budgets of this pass (asm.h), and whether one ran out: the pass
    // then stops where it stands.
    int64_t source_lines = 0;
    int64_t source_bytes = 0;
    int64_t expanded_lines = 0;
    int64_t expanded_bytes = 0;
    int64_t output_bytes = 0;
    bool exhausted = false;

    // Output of the final pass.
    std::vector<std::string> errors;
    int errors_not_listed = 0;
    std::vector<int16_t> memory;          // 65536 entries, -1 where nothing was written
    std::vector<int32_t> memory_owner;    // index into owners of the line that wrote it
    std::vector<SourcePlace> owners;
    std::vector<uint8_t> line_bytes;      // bytes emitted by the current line
    std::string listing;
};

// ---- assembler.cpp ----------------------------------------------------------

// Records an error at the current line. Earlier passes work with values
// that may still change, so only the final pass keeps its errors.
void report_error(Assembly& assembly, const std::string& message);
// Takes `amount` from one of the pass's budgets (`used`, at most `limit`);
// false once it has run out: `before` LIMIT `after` is reported, once
// (nothing when `before` is null), and the pass stops.
bool spend_budget(Assembly& assembly, int64_t& used, int64_t amount, int64_t limit, const char* before,
                  const char* after);
std::string place_text(const Assembly& assembly, SourcePlace place);

// ---- output.cpp -------------------------------------------------------------

// $1234 (at least four digits), or -$0010 for a negative value.
std::string format_value(int64_t value);

// ---- expressions.cpp --------------------------------------------------------

// The length of the binary operator at the start of `text`, as the
// expression parser reads it (longest spelling first), or 0.
size_t binary_operator_length(std::string_view text);

// Evaluates a whole expression; false (with an error reported) on bad syntax
// or trailing characters.
bool evaluate_expression(Assembly& assembly, std::string_view text, ExprValue& result);

// Parses a quoted string at the start of `text`: "..." with the escapes
// \n \r \t \0 \" \' \xHH and a doubled backslash; `consumed` is its length
// with the quotes.
bool parse_string_literal(std::string_view text, std::string& bytes, size_t& consumed);

// The UTF-8 character that starts at text[at] (its one byte when it starts
// none), so that a message quotes a whole character.
std::string character_at(std::string_view text, size_t at);

// Symbol names: a letter, '_', '.' or '?', then letters, digits and
// '_' '.' '?' '$' '@'.
bool is_symbol_start(char c);
bool is_symbol_char(char c);

// The one lexer rule for literals, shared by the field, comment and operand
// splitters and the expression parser: the index just past the string
// ("..." over escapes) or character constant ('c, 'c' or 'cc') that starts
// at `start`, or start + 1 for any other character.
size_t literal_end(std::string_view text, size_t start);

// A character constant at text[start] == '\'': its value (two characters
// make a 16-bit value, the first one high) and where it ends; false on a bad
// escape or a missing character. `'c` followed by a comma, a blank or the
// end is one character; 'cc' needs its closing quote and is read only where
// no list can go on, so never with a comma as its second character ('a,'b
// is two constants, 'a ' is still 0x6120).
bool scan_char_constant(std::string_view text, size_t start, int64_t& value, size_t& end);
// The full name of a symbol as written: ".x" becomes "<scope>.x".
std::string qualified_name(const Assembly& assembly, std::string_view name);

// ---- operands.cpp -----------------------------------------------------------

// Assembles one instruction whose entries (every addressing mode of the
// mnemonic) are given; appends its bytes to assembly.line_bytes.
void assemble_instruction(Assembly& assembly, std::string_view mnemonic,
                          const std::vector<const OpcodeEntry*>& entries, std::string_view operand);

// Text helpers shared by the parsers.
std::string_view trim(std::string_view text);
std::string upper(std::string_view text);
// Splits at commas that are outside parentheses, quotes and brackets.
std::vector<std::string_view> split_operands(std::string_view text);

}  // namespace veska
