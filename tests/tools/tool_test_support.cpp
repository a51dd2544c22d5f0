// Helpers for the assembler and disassembler tests.
#include "tool_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace veska {

AsmResult assemble_snippet(const std::string& source, const AsmOptions& options) {
    return assemble_text(source, "snippet.asm", options);
}

std::vector<uint8_t> assemble_line_at(const std::string& line, uint16_t origin, std::string* errors) {
    char org[32];
    std::snprintf(org, sizeof org, "        ORG $%04X\n", origin);
    AsmResult result = assemble_snippet(org + std::string("        ") + line + "\n");
    if (!result.ok) {
        if (errors != nullptr) {
            for (const std::string& error : result.errors) *errors += error + "\n";
        }
        return {};
    }
    return result.image;
}

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t byte : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        if (!text.empty()) text += ' ';
        text += hex;
    }
    return text;
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veska-tools-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) std::abort();
    path = buffer.data();
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool file_exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

namespace {

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

}  // namespace

ToolRun run_tool(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory) {
    return run_tool_redirected(program, arguments, directory, "", "");
}

ToolRun run_tool_redirected(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& directory, const std::string& input, const std::string& output) {
    std::string in_path = directory + "/.tool-stdin";
    std::string out_path = directory + "/.tool-stdout";
    std::string err_path = directory + "/.tool-stderr";
    write_text_file(in_path, input);
    std::string command = "cd " + shell_quote(directory) + " && " + shell_quote(program);
    for (const std::string& argument : arguments) command += " " + shell_quote(argument);
    command += " <" + shell_quote(in_path) + " >" + shell_quote(output.empty() ? out_path : output) + " 2>" +
               shell_quote(err_path);
    int status = std::system(command.c_str());
    ToolRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = output.empty() ? read_text_file(out_path) : "";
    run.err = read_text_file(err_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}

}  // namespace veska
