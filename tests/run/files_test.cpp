// The files veska-run and veska-asm read and write, against every kind of
// file a user may name: each run has a time limit, so that an open that
// waits for ever fails at once instead of stopping the suite.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "harness.h"
#include "host_file.h"

using namespace veska;

namespace {

// The build supplies both program paths as macros. VESKA_RUN's directory is also where the tests
// look for files written beside the program by mistake.
const std::string VESKA_RUN = VESKA_RUN_PATH;
const std::string VESKA_ASM = VESKA_ASM_PATH;
// Given to each run through ProcessLimits::seconds. It bounds a hang and is no measure of speed: a
// run that reaches it is reported as timed out and fails its check.
constexpr int TIME_LIMIT_SECONDS = 20;

// Reads the byte at $B000 (the cartridge) and one K7 byte, then waits.
RomImage reader_rom() {
    // The three results show up in the trace: A after the load at F004 is the cartridge's first
    // byte, and A at F181 is the tape's. The branch to itself then keeps the processor in known
    // code until the frame ends. The reset vector at FFFE sends the processor to F000.
    RomImage rom;
    rom.put(0xF000, {
                        0x10, 0xCE, 0x90, 0x00,  // F000 LDS #$9000
                        0xB6, 0xB0, 0x00,        // F004 LDA $B000
                        0xBD, 0xF1, 0x81,        // F007 JSR $F181   read a K7 byte
                        0x20, 0xFE,              // F00A BRA *
                    });
    rom.set_vector(0xFFFE, 0xF000);
    rom.bytes[0] = 0x5A;  // the first byte of the image, as a cartridge or a K7
    return rom;
}

// Reads one K7 byte, then writes $77 after it.
RomImage writer_rom() {
    // The read comes before the write so that both depend on the tape's position. On a tape
    // starting 5A the read takes byte 0 and the write puts 77 at byte 1; on an empty tape the read
    // takes nothing and 77 becomes byte 0.
    RomImage rom;
    rom.put(0xF000, {
                        0x10, 0xCE, 0x90, 0x00,  // F000 LDS #$9000
                        0xBD, 0xF1, 0x81,        // F004 JSR $F181
                        0x86, 0x77,              // F007 LDA #$77
                        0xBD, 0xF1, 0xAF,        // F009 JSR $F1AF   write A
                        0x20, 0xFE,              // F00C BRA *
                    });
    rom.set_vector(0xFFFE, 0xF000);
    return rom;
}

// The value of A on the trace line of the instruction at `address`; -1 if
// there is none.
int traced_a(const std::string& trace, const std::string& address) {
    // Walks the trace line by line and returns the first match. The address must stand at the very
    // start of the line, which is what rfind with position 0 tests, so the same digits in an
    // operand do not count. A line with " A=5A" gives 0x5A, that is 90.
    size_t line = 0;
    while (line < trace.size()) {
        size_t end = trace.find('\n', line);
        std::string text = trace.substr(line, end == std::string::npos ? std::string::npos : end - line);
        size_t a = text.find(" A=");
        if (text.rfind(address, 0) == 0 && a != std::string::npos) return std::stoi(text.substr(a + 3, 2), nullptr, 16);
        // The last line may lack its newline; it has been examined by now, so the search ends
        // here.
        if (end == std::string::npos) break;
        line = end + 1;
    }
    return -1;
}

// Binding is what creates the socket's node in the file system, and the node stays after the
// descriptor is closed. That leaves a socket file with nobody listening, which is all the table
// needs.
bool make_socket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for a closing zero in sun_path, which the zeroed structure
    // supplies. A scratch directory with a longer path makes the socket row "not tried" instead of
    // failing it.
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// Reads the file's flags, changes the one bit and writes them back, so the other flags survive. It
// returns false where the file system has no such flags or the user may not change them.
bool set_immutable(const std::string& path, bool on) {
    // Opened for reading because an immutable file cannot be opened for writing, and the same
    // function must be able to clear the flag again.
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    // The && keeps the flags from being written when they could not be read: flags would then hold
    // just the one bit, or nothing, and wipe the others.
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

// Uses lstat, so a link counts as existing even when it names no file. A check that nothing was
// created would miss a stray dangling link if it followed links.
bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The values index USE_NAMES, Kind::outcome, OPTIONS and OPEN_MESSAGES, so those must keep this
// order. K7_WRITE has to stay the last use: it changes or creates the file that the three uses
// before it expect untouched.
enum Use { ROM, CARTRIDGE, K7_READ, K7_WRITE, USE_COUNT };
const char* const USE_NAMES[USE_COUNT] = {"ROM", "cartridge", "K7 read-only", "K7 read-write"};

// What one use of one kind of file gives.
struct Outcome {
    // When this is set, the three fields below are not looked at.
    const char* reason = nullptr;        // refused, with this reason; null: it opens
    int first_byte = -1;                 // the byte the program reads first
    const char* write_reason = nullptr;  // K7 read-write: the write then fails so
    // Empty means that the contents are not compared, as for devices, whose contents cannot be
    // read back.
    std::vector<uint8_t> after;          // K7 read-write: the file afterwards
};
Outcome refused(const char* reason) { return Outcome{reason, -1, nullptr, {}}; }
// The defaults suit the ROM use, for which neither the first byte nor the contents are checked.
// The other uses that open a file pass the byte they expect in A.
Outcome opens(int first_byte = -1, std::vector<uint8_t> after = {}) {
    return Outcome{nullptr, first_byte, nullptr, std::move(after)};
}

// One row of the table: a file prepared in advance, the outcome expected of each use, and the
// special conditions its runs need. Empty strings and false mean that no special condition
// applies.
struct Kind {
    std::string name;
    std::string path;
    Outcome outcome[USE_COUNT];
    bool unprivileged = false;         // tried by a user who may not write it
    std::string read_only_directory;   // mounted read-only for the run
    std::string must_not_appear;       // no use but the K7 read-write may create it
    std::string warning;               // ROM: the size warning expected
    std::string cartridge_warning;     // cartridge: the size warning expected
    bool bad_argument = false;         // refused before anything runs, status 2
    bool deleted_working_directory = false;  // run from a directory removed under it
    std::string not_tried;             // why this row cannot be tried here
};

// Holds the scratch files, and remembers which one was made immutable so that the flag is taken
// off however the test ends, an early return from an ASSERT included.
class FileKindsTest : public ::testing::Test {
protected:
    FileKindsTest() : directory(false) {}
    ~FileKindsTest() override {
        // An immutable file cannot be deleted, even by root. The body of the destructor runs
        // before the members are destroyed, so the flag is gone by the time the scratch directory
        // is.
        if (!immutable.empty()) set_immutable(immutable, false);
    }
    ScratchDirectory directory;
    // The path of the file whose flag was really set; empty while there is nothing to undo.
    std::string immutable;
};

// Builds the table of kinds first, then runs each row in the four uses and compares status,
// messages, the byte read and the file afterwards. The files are made once per row and shared by
// its four runs.
TEST_F(FileKindsTest, EveryKindAgainstEveryUse) {
    const RomImage reader = reader_rom();
    const std::string reader_path = directory.file("reader.sys");
    const std::string writer_path = directory.file("writer.sys");
    write_file(reader_path, reader.bytes);
    write_file(writer_path, writer_rom().bytes);
    // The tape after writer_rom has run on a copy of the reader's image: 5A is read from byte 0,
    // then 77 goes to byte 1 and the rest stays as it was.
    std::vector<uint8_t> rewritten = reader.bytes;
    rewritten[1] = 0x77;

    const char* const NO_FILE = "No such file or directory";
    const char* const DIRECTORY = "Is a directory";
    const char* const FIFO = "Is a FIFO, not a file";
    const char* const SOCKET = "Is a socket, not a file";
    const char* const DEVICE = "Is a device, not a file";
    const char* const LOOP = "Too many levels of symbolic links";

    std::vector<Kind> kinds;
    // The reference returned points into the vector, and the next add may move the rows. Finish
    // setting a row's extra fields before adding another one.
    auto add = [&](std::string name, std::string path, Outcome rom, Outcome cartridge, Outcome k7_read,
                   Outcome k7_write) -> Kind& {
        Kind kind;
        kind.name = std::move(name);
        kind.path = std::move(path);
        kind.outcome[ROM] = std::move(rom);
        kind.outcome[CARTRIDGE] = std::move(cartridge);
        kind.outcome[K7_READ] = std::move(k7_read);
        kind.outcome[K7_WRITE] = std::move(k7_write);
        kinds.push_back(std::move(kind));
        return kinds.back();
    };

    // The three reading uses must fail without creating the file. The read-write tape, tried last,
    // creates it: the read at the end gives 00, and the write makes a file of the single byte 77.
    add("missing", directory.file("missing"), refused(NO_FILE), refused(NO_FILE), refused(NO_FILE),
        opens(0x00, {0x77}))
        .must_not_appear = directory.file("missing");

    write_file(directory.file("regular"), reader.bytes);
    add("regular", directory.file("regular"), opens(), opens(0x5A), opens(0x5A), opens(0x5A, rewritten));

    write_file(directory.file("empty"), {});
    // An empty image still loads, with a warning that differs between ROM and cartridge. As a
    // tape, a file of no bytes is an ordinary one, so neither K7 use expects a message.
    Kind& empty = add("empty", directory.file("empty"), opens(), opens(0x00), opens(0x00), opens(0x00, {0x77}));
    empty.warning = "veska-run: warning: the ROM image " + directory.file("empty") + " has 0 bytes, not 16384\n";
    empty.cartridge_warning =
        "veska-run: warning: the cartridge image " + directory.file("empty") + " has 0 bytes, not 1 to 16384\n";

    // Past 16 KiB: the first 16 KiB are loaded, with a warning.
    std::vector<uint8_t> oversized = reader.bytes;
    // The tail past 16384 is filled with EE. The limit is for images alone: as a tape the file
    // keeps all its 20000 bytes, and just byte 1 changes.
    oversized.resize(20000, 0xEE);
    std::vector<uint8_t> oversized_after = oversized;
    oversized_after[1] = 0x77;
    write_file(directory.file("oversized"), oversized);
    Kind& large = add("over 16 KiB", directory.file("oversized"), opens(), opens(0x5A), opens(0x5A),
                      opens(0x5A, oversized_after));
    large.warning = "veska-run: warning: the ROM image " + directory.file("oversized") + " has 20000 bytes, not 16384\n";
    large.cartridge_warning = "veska-run: warning: the cartridge image " + directory.file("oversized") +
                              " has 20000 bytes, not 1 to 16384\n";

    // Bad arguments: nothing is opened, nothing lands anywhere.
    add("empty path", "", {}, {}, {}, {}).bad_argument = true;
    Kind& orphan = add("relative, the current directory deleted", "tape", {}, {}, {}, {});
    orphan.bad_argument = true;
    orphan.deleted_working_directory = true;
    // If the program fell back to its own directory for a relative path, the tape would land here.
    orphan.must_not_appear = (std::filesystem::path(VESKA_RUN).parent_path() / "tape").string();

    // Mode 0444 does not stop root from writing, so this row is run as an unprivileged user;
    // otherwise the refusal expected of the read-write tape would not happen when the suite runs
    // as root.
    write_file(directory.file("read-only"), reader.bytes);
    chmod(directory.file("read-only").c_str(), 0444);
    add("0444, not the user's to write", directory.file("read-only"), opens(), opens(0x5A), opens(0x5A),
        refused("Permission denied"))
        .unprivileged = true;

    std::filesystem::create_directory(directory.file("directory"));
    add("directory", directory.file("directory"), refused(DIRECTORY), refused(DIRECTORY), refused(DIRECTORY),
        refused(DIRECTORY));

    bool fifo = mkfifo(directory.file("fifo").c_str(), 0644) == 0;
    // A row whose special file could not be made here is reported as not tried, so the suite still
    // passes in a restricted environment.
    add("FIFO", directory.file("fifo"), refused(FIFO), refused(FIFO), refused(FIFO), refused(FIFO)).not_tried =
        fifo ? "" : "cannot make a FIFO";

    bool socket = make_socket(directory.file("socket"));
    add("socket", directory.file("socket"), refused(SOCKET), refused(SOCKET), refused(SOCKET), refused(SOCKET))
        .not_tried = socket ? "" : "cannot make a socket";

    // A tape may be a device, while a ROM or cartridge image may not: an image is read to its end,
    // and this device has none. No contents are given for afterwards, since reading the device
    // back would not end either.
    add("/dev/zero", "/dev/zero", refused(DEVICE), refused(DEVICE), opens(0x00), opens(0x00));

    // A device that never has a byte ready: read as the tape's end, never waited for.
    add("/dev/ptmx, blocking", "/dev/ptmx", refused(DEVICE), refused(DEVICE), opens(0x00), opens(0x00)).not_tried =
        exists("/dev/ptmx") ? "" : "no /dev/ptmx";

    // Reading /dev/full gives zeros and writing to it fails for want of space. The open and the
    // read therefore succeed, and the error comes from the write alone.
    Outcome full_write = opens(0x00);
    full_write.write_reason = "No space left on device";
    add("/dev/full", "/dev/full", refused(DEVICE), refused(DEVICE), opens(0x00), full_write);

    // The file that must not appear is the one the link names, not the link itself. The read-write
    // tape does create it, through the link, and its contents are then read back by the same path.
    std::filesystem::create_symlink(directory.file("nowhere"), directory.file("dangling"));
    add("dangling link", directory.file("dangling"), refused(NO_FILE), refused(NO_FILE), refused(NO_FILE),
        opens(0x00, {0x77}))
        .must_not_appear = directory.file("nowhere");

    // Each link names the other, so resolving either one ends with the system's limit on links.
    // Making a link does not need its target to exist, which is why the first can be made before
    // the second.
    std::filesystem::create_symlink(directory.file("loop-b"), directory.file("loop-a"));
    std::filesystem::create_symlink(directory.file("loop-a"), directory.file("loop-b"));
    add("link loop", directory.file("loop-a"), refused(LOOP), refused(LOOP), refused(LOOP), refused(LOOP));

    // The tape gets a directory to itself because the whole directory is mounted read-only for the
    // run; the ROM images beside it are left out of the mount.
    std::filesystem::create_directory(directory.file("mount"));
    write_file(directory.file("mount/tape"), reader.bytes);
    add("on a read-only mount", directory.file("mount/tape"), opens(), opens(0x5A), opens(0x5A),
        refused("Read-only file system"))
        .read_only_directory = directory.file("mount");

    write_file(directory.file("immutable"), reader.bytes);
    // The path is noted only when the flag was set. The same string then tells the destructor what
    // to undo and the row below whether it can be tried.
    if (set_immutable(directory.file("immutable"), true)) immutable = directory.file("immutable");
    add("immutable", directory.file("immutable"), opens(), opens(0x5A), opens(0x5A),
        refused("Operation not permitted"))
        .not_tried = immutable.empty() ? "this file system keeps no immutable flag" : "";

    const char* const OPTIONS[USE_COUNT] = {"--rom", "--cartridge", "--k7", "--k7"};
    const char* const OPEN_MESSAGES[USE_COUNT] = {
        "VESKA fatal error: Cannot find veska.sys file", "VESKA error: Cartridge file opening error",
        "VESKA error: K7 file open error", "VESKA error: K7 file open error"};
    // Counts the runs that really took place, for the check at the end.
    int tried = 0;
    for (const Kind& kind : kinds) {
        if (!kind.not_tried.empty()) {
            std::printf("not tried: %s (%s)\n", kind.name.c_str(), kind.not_tried.c_str());
            continue;
        }
        for (int use = 0; use < USE_COUNT; ++use) {
            const Outcome& want = kind.outcome[use];
            const std::string where = kind.name + " as " + USE_NAMES[use];
            // One frame with 8 trace lines is enough for the tape read: F181 is the fourth
            // instruction reached in the reader and the third in the writer.
            std::vector<std::string> args = {VESKA_RUN, "--frames", "1", "--trace", "8"};
            switch (use) {
            // The file under test is itself the ROM here, and some of them, such as the empty one,
            // hold no program. Running 0 frames checks the loading alone.
            case ROM: args = {VESKA_RUN, "--frames", "0", "--rom", kind.path}; break;
            case CARTRIDGE: args.insert(args.end(), {"--rom", reader_path, "--cartridge", kind.path}); break;
            case K7_READ: args.insert(args.end(), {"--rom", reader_path, "--k7", kind.path}); break;
            case K7_WRITE: args.insert(args.end(), {"--rom", writer_path, "--k7", kind.path, "--k7-write"}); break;
            }
            ProcessLimits limits;
            limits.seconds = TIME_LIMIT_SECONDS;
            limits.unprivileged = kind.unprivileged;
            limits.read_only_directory = kind.read_only_directory;
            if (kind.deleted_working_directory) {
                limits.working_directory = directory.file("gone");
                limits.remove_working_directory = true;
                // Made anew for each of the four uses, since each run has the directory removed
                // under it.
                std::filesystem::create_directory(limits.working_directory);
            }
            ProcessResult result = run_process_limited(args, limits);
            // The special conditions may need rights this user lacks, such as mounting or changing
            // user. That says nothing about the program, so the run is skipped and not counted.
            if (result.setup_failed) {
                std::printf("not tried: %s (cannot run it so here)\n", where.c_str());
                continue;
            }
            ++tried;
            // An ASSERT, so the first hang ends the test: with many rows left, each waiting out
            // its limit, the suite would stand still for minutes.
            ASSERT_FALSE(result.timed_out) << where << ": still running after " << TIME_LIMIT_SECONDS << " s";
            if (kind.bad_argument) {
                const std::string why = kind.path.empty() ? ": the file name is empty"
                                                          : " " + kind.path +
                                                                ": a relative path, and the current directory "
                                                                "cannot be found (No such file or directory)";
                EXPECT_EQ(result.exit_code, 2) << where;
                EXPECT_EQ(result.err, "veska-run: " + std::string(OPTIONS[use]) + why + "\n") << where;
                if (!kind.must_not_appear.empty()) {
                    EXPECT_FALSE(exists(kind.must_not_appear)) << where << ": created";
                }
                continue;
            }
            if (want.reason != nullptr) {
                // Without a ROM nothing can run, so the status is 1. A refused cartridge or tape
                // is an error shown during a run that still goes on to its end, which gives 3.
                EXPECT_EQ(result.exit_code, use == ROM ? 1 : 3) << where;
                // The program's write then finds no tape.
                const std::string then = use == K7_WRITE ? "VESKA error: K7 not opened\n" : "";
                EXPECT_EQ(result.err,
                          std::string(OPEN_MESSAGES[use]) + "\n  " + kind.path + ": " + want.reason + "\n" + then)
                    << where;
                if (!kind.must_not_appear.empty()) {
                    EXPECT_FALSE(exists(kind.must_not_appear)) << where << ": created";
                }
                continue;
            }
            std::string err;
            if (use == ROM) err = kind.warning;
            if (use == CARTRIDGE) err = kind.cartridge_warning;
            if (want.write_reason != nullptr) {
                err = "VESKA error: K7 file write error\n  " + kind.path + ": " + want.write_reason + "\n";
            }
            EXPECT_EQ(result.err, err) << where;
            // A size warning leaves the status at 0, so text on the error output does not by
            // itself mean failure. Of the uses that open, just the K7 ones give 3, and only with
            // an error: /dev/full as a read-write tape does, an empty ROM does not.
            EXPECT_EQ(result.exit_code, err.empty() || use == ROM || use == CARTRIDGE ? 0 : 3) << where;
            if (use == CARTRIDGE) {
                // The byte is looked up at a different instruction for each use: the load from
                // B000 for a cartridge, the K7 routine at F181 for a tape. A result of -1 means
                // that the program did not get that far.
                EXPECT_EQ(traced_a(result.out, "F004"), want.first_byte) << where;
            } else if (use != ROM) {
                EXPECT_EQ(traced_a(result.out, "F181"), want.first_byte) << where;
            }
            if (!want.after.empty()) {
                EXPECT_EQ(read_file(kind.path), want.after) << where;
            }
        }
    }
    // The table has 17 rows of 4 uses, 68 runs in all. The limit lets 12 of them, three whole
    // rows, be impossible here, yet fails if the table is skipped on a larger scale. Change it
    // along with the number of rows.
    EXPECT_GE(tried, 56);
}

// --- Outputs -------------------------------------------------------------

struct OutputUse {
    const char* name;
    const char* file_name;  // the target's name in its directory
    bool assembler;
    std::string content;    // what the written file holds (a part of it)
};

// Gives each test a ROM that is a single branch to itself, so a run goes on until its frames are
// used up or something stops it, and a source whose one instruction assembles to 86 42, the bytes
// looked for in the -o file.
class OutputsTest : public ::testing::Test {
protected:
    OutputsTest() : directory(false) {
        RomImage rom;
        rom.put(0xF000, {0x20, 0xFE});
        rom.set_vector(0xFFFE, 0xF000);
        rom_path = directory.file("rom.sys");
        write_file(rom_path, rom.bytes);
        source = directory.file("prog.asm");
        const std::string text = "start ORG $100\n LDA #$42\n";
        write_file(source, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // The command that writes `use` to `target` in `target_directory`.
    std::vector<std::string> command(const OutputUse& use, const std::string& target_directory,
                                     const std::string& target) const {
        // Every option but --screenshot-every takes the file itself; that one takes the directory
        // and names its files by frame. Callers therefore pass both, and they must agree.
        const std::string name = use.name;
        if (name == "--screenshot") return {VESKA_RUN, "--rom", rom_path, "--frames", "1", "--screenshot", target};
        if (name == "--screenshot-every") {
            return {VESKA_RUN, "--rom", rom_path, "--frames", "1", "--screenshot-every", "1", target_directory};
        }
        if (name == "--wav") return {VESKA_RUN, "--rom", rom_path, "--frames", "1", "--wav", target};
        if (name == "--save-state") return {VESKA_RUN, "--rom", rom_path, "--frames", "1", "--save-state", target};
        if (name == "--save-state-at") {
            return {VESKA_RUN, "--rom", rom_path, "--frames", "1", "--save-state-at", "1:" + target};
        }
        if (name == "-o") return {VESKA_ASM, source, "-o", target};
        // The listing, symbols and depfile options come with an -o file of their own. It goes to
        // the top scratch directory, outside the case's directory, so it does not disturb the
        // checks made there.
        return {VESKA_ASM, source, "-o", directory.file("side.bin"), use.name, target};
    }

    // The expected error line, to be compared in full. The prefix test covers both --save-state
    // and --save-state-at, which report through the state file error and not as veska-run itself.
    std::string unwritable(const OutputUse& use, const std::string& target, const std::string& reason) const {
        if (use.assembler) return "veska-asm: cannot write '" + target + "': " + reason + "\n";
        if (std::string(use.name).starts_with("--save-state")) {
            return "VESKA error: State file error: " + target + ": cannot write: " + reason + "\n";
        }
        return "veska-run: cannot write " + target + ": " + reason + "\n";
    }

    ScratchDirectory directory;
    std::string rom_path;
    std::string source;
};

// The name for --screenshot-every is fixed by the program: frame 1 of a one-frame run. Each
// content string is something the finished file must contain, so an empty or wrong file is
// noticed.
std::vector<OutputUse> output_uses() {
    return {
        {"--screenshot", "shot.png", false, "\x89PNG"},
        {"--screenshot-every", "frame_000001.png", false, "\x89PNG"},
        {"--wav", "sound.wav", false, "RIFF"},
        {"--save-state", "state.vst", false, "VESKAST"},
        {"--save-state-at", "at.vst", false, "VESKAST"},
        {"-o", "prog.bin", true, "\x86\x42"},
        {"--listing", "prog.lst", true, "LDA"},
        {"--symbols", "prog.sym", true, "start"},
        {"--depfile", "prog.d", true, "prog.asm"},
    };
}

// Built from the byte range and not from a C string, so zero bytes in a PNG or WAV file do not cut
// the text short.
std::string text_of(const std::string& path) {
    std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Names in `directory` that look like temporaries left behind.
std::vector<std::string> leftovers(const std::string& directory, const std::string& planted = {}) {
    // Any name containing ".part" counts, so no test target may contain it. The planted path is
    // compared as text and must be spelled as the directory, a slash and the name.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.find(".part") != std::string::npos && entry.path().string() != planted) names.push_back(name);
    }
    return names;
}

// Takes each output option through the same series of targets. A successful write must leave the
// content in the right place and no temporary beside it; a failed one must give the exact reason
// and leave the target as it was.
TEST_F(OutputsTest, SafeAgainstEveryKindOfTarget) {
    const std::string victim = directory.file("victim");
    int case_number = 0;
    for (const OutputUse& use : output_uses()) {
        // The time limit is checked here for every target, because several of them are files on
        // which a plain open or write could wait for ever.
        auto run = [&](const std::string& target_directory, const std::string& target) {
            ProcessLimits limits;
            limits.seconds = TIME_LIMIT_SECONDS;
            ProcessResult result = run_process_limited(command(use, target_directory, target), limits);
            EXPECT_FALSE(result.timed_out) << use.name << " " << target << ": still running";
            return result;
        };
        // A new directory per case, numbered across all options, so what one case leaves behind
        // cannot be mistaken for the result of another.
        auto fresh = [&] {
            std::string path = directory.file("case" + std::to_string(case_number++));
            std::filesystem::create_directory(path);
            return path;
        };

        {  // A new file.
            std::string dir = fresh();
            std::string target = dir + "/" + use.file_name;
            ProcessResult result = run(dir, target);
            EXPECT_EQ(result.exit_code, 0) << use.name << ": " << result.err;
            EXPECT_NE(text_of(target).find(use.content), std::string::npos) << use.name;
            EXPECT_EQ(leftovers(dir), std::vector<std::string>{}) << use.name;
        }
        {  // A link planted where the old temporary name was: nothing follows it.
            std::string dir = fresh();
            std::string target = dir + "/" + use.file_name;
            // Written again for each option, so that a change made in one round is not blamed on
            // the next.
            write_file(victim, {'v'});
            std::filesystem::create_symlink(victim, target + ".part");
            ProcessResult result = run(dir, target);
            EXPECT_EQ(result.exit_code, 0) << use.name << ": " << result.err;
            EXPECT_EQ(read_file(victim), std::vector<uint8_t>{'v'}) << use.name << ": the link's file was written";
            EXPECT_TRUE(std::filesystem::is_symlink(target + ".part")) << use.name;
            EXPECT_NE(text_of(target).find(use.content), std::string::npos) << use.name;
            // The planted link itself matches the pattern for leftovers and has to stay, so it is
            // the one name excused.
            EXPECT_EQ(leftovers(dir, target + ".part"), std::vector<std::string>{}) << use.name;
        }
        {
            // A link as target: the file it names is replaced, the link stays;
            // so too for a link that names no file yet.
            std::string dir = fresh();
            std::filesystem::create_directory(dir + "/real");
            // The first round has an existing file behind the link and the second none. Both use
            // the same link name, so the link left by the first round is removed before the next
            // is made; remove takes away the link and not the file it names.
            for (std::string real : {dir + "/real/old", dir + "/real/new"}) {
                std::string target = dir + "/" + use.file_name;
                std::filesystem::remove(target);
                if (real.ends_with("old")) write_file(real, {'o', 'l', 'd'});
                std::filesystem::create_symlink(real, target);
                ProcessResult result = run(dir, target);
                EXPECT_EQ(result.exit_code, 0) << use.name << ": " << result.err;
                EXPECT_TRUE(std::filesystem::is_symlink(target)) << use.name;
                EXPECT_NE(text_of(real).find(use.content), std::string::npos) << use.name << " " << real;
                // Looks in the directory of the real file, not in that of the link.
                EXPECT_EQ(leftovers(dir + "/real"), std::vector<std::string>{}) << use.name;
            }
        }
        {  // A device node: written in place, never replaced.
            std::string dir = fresh();
            std::string target = dir + "/" + use.file_name;
            // Making a device node needs privileges. Without them the case is reported with the
            // system's reason and the others go on.
            if (mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
                ProcessResult result = run(dir, target);
                EXPECT_EQ(result.exit_code, 0) << use.name << ": " << result.err;
                struct stat info {};
                // lstat looks at the node itself. The type and the device numbers together show
                // that it is still the same device and not a file or another node put in its
                // place.
                ASSERT_EQ(lstat(target.c_str(), &info), 0);
                EXPECT_TRUE(S_ISCHR(info.st_mode)) << use.name << ": the device node was replaced";
                EXPECT_EQ(info.st_rdev, makedev(1, 3)) << use.name;
            } else {
                std::printf("not tried: %s onto a device node (mknod: %s)\n", use.name, std::strerror(errno));
            }
        }
        {  // A FIFO: written in place for the program reading it.
            std::string dir = fresh();
            std::string target = dir + "/" + use.file_name;
            ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
            // Opening without blocking succeeds even though no writer is there yet. It has to
            // happen before the run starts, because the program treats a FIFO without a reader as
            // an error.
            int reader = open(target.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            std::string received;
            // The FIFO is drained while the program runs: an output larger than the FIFO's buffer
            // would otherwise block the program, and run would not return.
            std::thread reading([&] {
                // A read of 0 bytes means that no writer has the FIFO open, which is also so
                // before the program has opened it. It counts as the end only once data has come
                // or poll reports that a writer hung up.
                bool writer_seen = false;
                // Bounds the thread as well, so that the join below returns even if the program
                // never opens the FIFO.
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
                while (std::chrono::steady_clock::now() < deadline) {
                    pollfd ready{reader, POLLIN, 0};
                    // Waits at most 50 ms at a time, so the deadline is looked at regularly
                    // without spinning on an empty FIFO.
                    poll(&ready, 1, 50);
                    char buffer[4096];
                    ssize_t n = read(reader, buffer, sizeof buffer);
                    if (n > 0) {
                        received.append(buffer, static_cast<size_t>(n));
                        writer_seen = true;
                    } else if (n == 0 && (writer_seen || (ready.revents & POLLHUP))) {
                        break;
                    }
                }
            });
            ProcessResult result = run(dir, target);
            // The join must come before the descriptor is closed and before received is read, as
            // the thread uses both until it ends.
            reading.join();
            close(reader);
            EXPECT_EQ(result.exit_code, 0) << use.name << ": " << result.err;
            EXPECT_NE(received.find(use.content), std::string::npos) << use.name;
            EXPECT_TRUE(std::filesystem::is_fifo(target)) << use.name;
            if (use.name == std::string("--wav")) {
                // Bytes 4 to 7 hold the size in a RIFF header. A FIFO cannot be rewound to fill it
                // in at the end, so the largest value stands there from the start.
                EXPECT_EQ(received.substr(4, 4), "\xFF\xFF\xFF\xFF") << "a stream of unknown length";
            }
        }
        {  // A FIFO that no process reads: an error at once, not a wait for ever.
            std::string dir = fresh();
            std::string target = dir + "/" + use.file_name;
            ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
            // Nobody opens the read end here, and a plain open for writing would wait for a
            // reader.
            ProcessResult result = run(dir, target);
            EXPECT_EQ(result.exit_code, 1) << use.name;
            EXPECT_EQ(result.err, unwritable(use, target, "no process is reading it")) << use.name;
            EXPECT_TRUE(std::filesystem::is_fifo(target)) << use.name;
        }
        if (use.name != std::string("--screenshot-every")) {
            // Names up to the file system's limit, though no longer name
            // would fit beside them.
            for (size_t length : {238u, 255u}) {
                std::string dir = fresh();
                // Keeps the last four characters of the usual name and pads the front with n: for
                // 238 and shot.png that is 234 letters and ".png". At 255 a temporary name formed
                // by adding to the target's would be too long to create.
                std::string name = std::string(length - 4, 'n') + std::string(use.file_name).substr(
                                       std::string(use.file_name).size() - 4);
                std::string target = dir + "/" + name;
                ProcessResult result = run(dir, target);
                EXPECT_EQ(result.exit_code, 0) << use.name << " " << length << ": " << result.err;
                EXPECT_NE(text_of(target).find(use.content), std::string::npos) << use.name << " " << length;
                EXPECT_EQ(leftovers(dir), std::vector<std::string>{}) << use.name;
            }
        }
        {  // What a killed run left under the temporary's name: removed by the next write.
            std::string dir = fresh();
            std::string target = dir + "/" + use.file_name;
            // The name comes from the program's own function, so the test keeps matching if the
            // naming changes. A run that merely avoided the old file would leave it there and fail
            // the check for leftovers.
            write_file(host_output_temporary_name(target), std::vector<uint8_t>(1000, 'k'));
            ProcessResult result = run(dir, target);
            EXPECT_EQ(result.exit_code, 0) << use.name << ": " << result.err;
            EXPECT_NE(text_of(target).find(use.content), std::string::npos) << use.name;
            EXPECT_EQ(leftovers(dir), std::vector<std::string>{}) << use.name;
        }
        {  // An empty path: a bad argument, nothing written.
            std::string dir = fresh();
            std::vector<std::string> args = command(use, "", "");
            ProcessLimits limits;
            limits.seconds = TIME_LIMIT_SECONDS;
            // An output with an empty name could only land in the current directory, so the run is
            // given an empty one and it must still be empty afterwards.
            limits.working_directory = dir;
            ProcessResult result = run_process_limited(args, limits);
            EXPECT_FALSE(result.timed_out) << use.name;
            EXPECT_EQ(result.exit_code, 2) << use.name << ": " << result.err;
            // For --save-state-at the argument is "1:" and not an empty string, so it is refused
            // for its FRAME:FILE form; the other options say that the name is empty.
            EXPECT_TRUE(result.err.find("empty") != std::string::npos ||
                        result.err.find("FRAME:FILE") != std::string::npos)
                << use.name << ": " << result.err;
            EXPECT_TRUE(std::filesystem::is_empty(dir)) << use.name;
        }
        {
            // A relative path from a current directory that was removed:
            // never written beside the program. veska-run refuses it as an
            // argument; veska-asm, which takes paths as they are, cannot
            // create it.
            std::string dir = fresh();
            std::string gone = dir + "/gone";
            std::filesystem::create_directory(gone);
            // For --screenshot-every the relative path has to be a directory. The same string is
            // passed as both arguments of command, which picks the one its option uses.
            std::string relative = use.name == std::string("--screenshot-every") ? "shots" : use.file_name;
            ProcessLimits limits;
            limits.seconds = TIME_LIMIT_SECONDS;
            limits.working_directory = gone;
            limits.remove_working_directory = true;
            ProcessResult result = run_process_limited(command(use, relative, relative), limits);
            EXPECT_FALSE(result.timed_out) << use.name;
            if (use.assembler) {
                EXPECT_EQ(result.exit_code, 1) << use.name << ": " << result.err;
                EXPECT_EQ(result.err, unwritable(use, relative, "No such file or directory")) << use.name;
            } else {
                EXPECT_EQ(result.exit_code, 2) << use.name << ": " << result.err;
                EXPECT_NE(result.err.find(relative + ": a relative path, and the current directory cannot be found"),
                          std::string::npos)
                    << use.name << ": " << result.err;
            }
            // Both programs' directories are checked for either program, since they need not be
            // the same.
            for (const std::string& program : {VESKA_RUN, VESKA_ASM}) {
                std::filesystem::path beside = std::filesystem::path(program).parent_path() / relative;
                EXPECT_FALSE(exists(beside.string())) << use.name << ": written beside the program";
            }
        }
        {  // A directory, and a directory that does not exist: errors.
            std::string dir = fresh();
            std::string target = dir + "/" + use.file_name;
            // The directory stands where the file should go. For --screenshot-every that is a
            // directory named like the first frame, inside a directory that can be written.
            std::filesystem::create_directory(target);
            ProcessResult result = run(dir, target);
            EXPECT_EQ(result.exit_code, 1) << use.name;
            EXPECT_EQ(result.err, unwritable(use, target, "Is a directory")) << use.name;
            EXPECT_TRUE(std::filesystem::is_directory(target));
            EXPECT_EQ(leftovers(dir), std::vector<std::string>{}) << use.name;

            std::string missing = dir + "/missing/" + use.file_name;
            // Here the parent is missing. --screenshot-every is given the missing directory itself
            // and is expected to report the frame file in it, so one expected message serves all
            // the options.
            result = run(dir + "/missing", missing);
            EXPECT_EQ(result.exit_code, 1) << use.name;
            EXPECT_EQ(result.err, unwritable(use, missing, "No such file or directory")) << use.name;
        }
    }
}

}  // namespace

namespace {

// --- Signals, closed pipes and full disks ---------------------------------

// A FIFO with a reader that never reads: the writer soon finds it full.
class StalledFifo {
public:
    // The reading end is opened without blocking, so the constructor does not wait for a writer.
    // Holding it open lets a writer open the FIFO and then block once the buffer is full.
    explicit StalledFifo(const std::string& path) : path_(path) {
        if (mkfifo(path.c_str(), 0644) == 0) reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~StalledFifo() {
        if (reader_ >= 0) close(reader_);
    }
    // A copy would close the same descriptor a second time, by when the number might belong to
    // another file.
    StalledFifo(const StalledFifo&) = delete;
    StalledFifo& operator=(const StalledFifo&) = delete;
    bool ready() const { return reader_ >= 0; }

private:
    std::string path_;
    // -1 until both the FIFO and its reading end exist; ready() reports that.
    int reader_ = -1;
};

// at() throws on a file too short to hold the field, so a cut header fails the test and does not
// read past the end. Bytes 24 01 00 00 give 0x124, that is 292.
uint32_t little_endian_u32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | bytes.at(at + 3) << 24);
}

// Takes over the endless ROM from OutputsTest: without --frames a run on it ends by a signal or a
// failed write and not by itself.
class SignalsTest : public OutputsTest {};

// SIGINT and SIGTERM end a run within a second, whether it is busy running
// frames or blocked on an output that nobody reads: status 128 + the
// signal, every complete output written, no temporary left.
TEST_F(SignalsTest, EveryRunStopsWithinASecond) {
    std::string big_source = directory.file("big.asm");
    write_file(big_source, {' ', 'O', 'R', 'G', ' ', '0', '\n'});
    struct Case {
        const char* name;
        bool blocked;
        bool assembler;
    };
    const Case cases[] = {
        {"veska-run, busy", false, false},
        {"veska-run, blocked on a full FIFO", true, false},
        {"veska-asm, blocked on a full FIFO", true, true},
    };
    int case_number = 0;
    for (const Case& c : cases) {
        for (int signal : {SIGINT, SIGTERM}) {
            const std::string where = std::string(c.name) + (signal == SIGINT ? ", SIGINT" : ", SIGTERM");
            std::string dir = directory.file("signal" + std::to_string(case_number++));
            std::filesystem::create_directory(dir);
            const std::string fifo = dir + "/fifo";
            // Made in the busy case too, where nothing writes to it. It lives for one turn of the
            // loop, so its reader stays open until that run has been checked.
            StalledFifo stalled(fifo);
            ASSERT_TRUE(stalled.ready()) << where;
            std::vector<std::string> args;
            if (c.assembler) {
                // 150 KB of S-records: more than the FIFO holds.
                args = {VESKA_ASM, big_source, "--base", "0", "--size", "65536", "--format", "srec", "-o", fifo,
                        "--listing", dir + "/big.lst"};
            } else {
                // The screenshot and the state go to ordinary files in both cases. Just the sound
                // changes between a file and the stalled FIFO, which shows that one blocked output
                // does not cost the others.
                args = {VESKA_RUN, "--rom", rom_path, "--screenshot", dir + "/shot.png", "--save-state",
                        dir + "/state.vst", "--wav", c.blocked ? fifo : dir + "/sound.wav"};
            }
            ProcessLimits limits;
            limits.seconds = TIME_LIMIT_SECONDS;
            limits.signal = signal;
            // Half a second lets the program start and, in the blocked cases, fill the FIFO before
            // the signal comes.
            limits.signal_after_ms = 500;
            ProcessResult result = run_process_limited(args, limits);
            ASSERT_FALSE(result.timed_out) << where << ": still running";
            // The status a shell reports for a command ended by a signal: 130 for SIGINT and 143
            // for SIGTERM. It is the same whether or not an output was lost.
            EXPECT_EQ(result.exit_code, 128 + signal) << where << ": " << result.err;
            EXPECT_LT(result.seconds_after_signal, 1.0) << where;
            EXPECT_EQ(leftovers(dir), std::vector<std::string>{}) << where;
            if (c.assembler) {
                // Nothing is put in place unless everything is.
                EXPECT_FALSE(exists(dir + "/big.lst")) << where;
                continue;
            }
            Png shot;
            EXPECT_TRUE(read_png(dir + "/shot.png", shot)) << where;
            EXPECT_NE(text_of(dir + "/state.vst").find("VESKAST"), std::string::npos) << where;
            if (c.blocked) {
                EXPECT_EQ(result.err, "veska-run: cannot write " + fifo + ": interrupted before it was written\n")
                    << where;
            } else {
                // The sound up to the signal, with its sizes in the header.
                EXPECT_EQ(result.err, "") << where;
                std::vector<uint8_t> wav = read_file(dir + "/sound.wav");
                ASSERT_GT(wav.size(), 44u) << where;
                // The header takes 44 bytes. The field at 40 counts the samples after it, and the
                // one at 4 everything after its own end: a file of 1044 bytes holds 1000 and 1036.
                EXPECT_EQ(little_endian_u32(wav, 40), wav.size() - 44) << where;
                EXPECT_EQ(little_endian_u32(wav, 4), wav.size() - 8) << where;
            }
        }
    }
}

// veska-run --wav /dev/stdout | head -c 100: the reader goes away, and the
// run ends with the reason and status 1 instead of dying of SIGPIPE.
TEST_F(SignalsTest, ClosedPipeEndsTheRun) {
    ProcessLimits limits;
    limits.seconds = TIME_LIMIT_SECONDS;
    // The pipe's reader takes this many bytes and then goes away. With no --frames given, the
    // failing write is the only thing that ends the run.
    limits.stdout_pipe_bytes = 100;
    ProcessResult result = run_process_limited({VESKA_RUN, "--rom", rom_path, "--wav", "/dev/stdout"}, limits);
    ASSERT_FALSE(result.timed_out) << "still running";
    // Tells a program that exits by itself from one killed by SIGPIPE, the default result of
    // writing to a pipe without a reader.
    EXPECT_EQ(result.killed_by, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "veska-run: cannot write /dev/stdout: Broken pipe\n");
    EXPECT_EQ(result.out.substr(0, 4), "RIFF");
}

// A run with no end whose sound file can no longer grow (here the file
// size limit, as a full disk) stops when the write fails.
TEST_F(SignalsTest, FailedSoundWriteStopsTheRun) {
    const std::string wav = directory.file("sound.wav");
    ProcessLimits limits;
    limits.seconds = TIME_LIMIT_SECONDS;
    // 1 MiB, which the sound fills after roughly 2400 frames at 436 samples of one byte each. Past
    // this limit the system sends SIGXFSZ, which kills by default, so status 1 also shows that the
    // program outlives the signal.
    limits.file_size_limit = 1 << 20;
    ProcessResult result = run_process_limited({VESKA_RUN, "--rom", rom_path, "--wav", wav}, limits);
    ASSERT_FALSE(result.timed_out) << "still running";
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "veska-run: cannot write " + wav + ": File too large\n");
    // The incomplete sound file is not put in place under its final name, and the next check finds
    // no temporary either.
    EXPECT_FALSE(exists(wav));
    EXPECT_EQ(leftovers(directory.path().string()), std::vector<std::string>{});
}

}  // namespace

namespace {

// veska-run --trace N | head -c 100: the trace's reader goes away, and the
// run ends with the reason, not silently and not never.
TEST_F(SignalsTest, ClosedStandardOutputEndsTheRun) {
    ProcessLimits limits;
    limits.seconds = TIME_LIMIT_SECONDS;
    limits.stdout_pipe_bytes = 100;
    // A number of trace lines far beyond what the pipe can hold, so the run is still writing when
    // its reader leaves.
    ProcessResult result = run_process_limited({VESKA_RUN, "--rom", rom_path, "--trace", "100000000"}, limits);
    ASSERT_FALSE(result.timed_out) << "still running";
    EXPECT_EQ(result.killed_by, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "veska-run: cannot write the standard output: Broken pipe\n");
    // The trace begins at the reset address, where the ROM's only instruction stands, so the start
    // of the output did reach the reader.
    EXPECT_EQ(result.out.substr(0, 4), "F000");
}

}  // namespace
