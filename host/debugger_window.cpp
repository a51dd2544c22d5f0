// The debugger window: its controls, its keys (as in common debuggers: F5
// continue, F10 step over, F11 step, Shift+F11 step out, F9 breakpoint),
// and the views, drawn again at every stop and now and then while the
// machine runs.
#include "debugger_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli.h"
#include "cpu.h"
#include "driver.h"
#include "file_commands.h"
#include "file_dialog.h"
#include "machine.h"
#include "settings.h"

namespace veska {

namespace {

constexpr const char* REGISTER_NAMES[] = {"A", "B", "X", "Y", "U", "S", "PC", "DP", "CC"};
constexpr int DISASSEMBLY_BEFORE = 6;
constexpr int DISASSEMBLY_AFTER = 12;
constexpr uint32_t MEMORY_BYTES = 96;
constexpr uint32_t MEMORY_BYTES_PER_LINE = 8;
constexpr int RUNNING_REFRESH_MS = 250;
// The characters a listing line takes without names (marks, address, bytes,
// instruction), and a memory line.
constexpr int DISASSEMBLY_COLUMNS = 42;
constexpr int MEMORY_COLUMNS = 41;

uint16_t register_value(int index) {
    switch (index) {
    case 0: return reg_a();
    case 1: return reg_b();
    case 2: return cpu.X;
    case 3: return cpu.Y;
    case 4: return cpu.U;
    case 5: return cpu.S;
    case 6: return cpu.PC;
    case 7: return reg_dp();
    default: return cpu.CC;
    }
}

bool is_byte_register(int index) { return index == 0 || index == 1 || index == 7 || index == 8; }

QString hex(uint16_t value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper(); }

// A register's new value as typed: hex, with or without $ or 0x.
bool parse_register_text(const QString& text, uint16_t& value) {
    std::string typed = text.trimmed().toStdString();
    if (!typed.empty() && typed[0] != '$' && !(typed.size() > 1 && typed[0] == '0' && (typed[1] == 'x' || typed[1] == 'X'))) {
        typed = "$" + typed;
    }
    uint64_t parsed = 0;
    if (!parse_number(typed, parsed) || parsed > 0xFFFF) return false;
    value = static_cast<uint16_t>(parsed);
    return true;
}

QString translated(const char* source) { return QCoreApplication::translate("veska", source); }

// The debugger's messages with a variable part, the parts written %1, %2...:
// the stops, and the errors of what was typed or loaded.
constexpr const char* VARIABLE_MESSAGES[] = {
    QT_TRANSLATE_NOOP("veska", "breakpoint %1 at %2"),
    QT_TRANSLATE_NOOP("veska", "watchpoint: read of $%1 at %2 by the instruction at %3"),
    QT_TRANSLATE_NOOP("veska", "watchpoint: write of $%1 at %2 by the instruction at %3"),
    QT_TRANSLATE_NOOP("veska", "stopped at %1"),
    QT_TRANSLATE_NOOP("veska", "paused at %1"),
    QT_TRANSLATE_NOOP("veska", "undefined opcode %1 at %2"),
    QT_TRANSLATE_NOOP("veska", "'%1' is beyond $FFFF"),
    QT_TRANSLATE_NOOP("veska", "'%1' is below $0000"),
    QT_TRANSLATE_NOOP("veska", "unknown name '%1'"),
    QT_TRANSLATE_NOOP("veska", "%1:%2: not a symbol line (NAME $1234)"),
    QT_TRANSLATE_NOOP("veska", "%1: cannot be read: %2"),
    QT_TRANSLATE_NOOP("veska", "unknown register '%1' (A B D X Y U S PC DP CC, or [ADDRESS])"),
    QT_TRANSLATE_NOOP("veska", "bad value for %1"),
    QT_TRANSLATE_NOOP("veska", "'%1' is no byte"),
};
// And those without.
[[maybe_unused]] constexpr const char* FIXED_MESSAGES[] = {
    QT_TRANSLATE_NOOP("veska", "running"),
    QT_TRANSLATE_NOOP("veska", "an address is missing"),
    QT_TRANSLATE_NOOP("veska", "a condition is REGISTER==VALUE or [ADDRESS]==VALUE, with == != < <= > >="),
    QT_TRANSLATE_NOOP("veska", "a watch is for r, w or rw"),
    QT_TRANSLATE_NOOP("veska", "the watched range ends before it begins"),
    QT_TRANSLATE_NOOP("veska", "pause the machine first"),
    QT_TRANSLATE_NOOP("veska", "write: ADDR BYTE..."),
    QT_TRANSLATE_NOOP("veska", "Symbol files (*.sym)"),
};

// A message of the debugger, as English as the debugger makes it, in the
// user's language; its variable parts kept.
QString message_text(const std::string& english_text) {
    const QString english = QString::fromStdString(english_text);
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> made;
        for (const char* source : VARIABLE_MESSAGES) {
            QString pattern = QRegularExpression::escape(QString::fromLatin1(source));
            pattern.replace(QRegularExpression(QStringLiteral("\\\\%\\d")), QStringLiteral("(.*)"));
            made.emplace_back(QStringLiteral("^") + pattern + QStringLiteral("$"),
                              QRegularExpression::DotMatchesEverythingOption);
        }
        return made;
    }();
    for (size_t i = 0; i < patterns.size(); ++i) {
        const QRegularExpressionMatch match = patterns[i].match(english);
        if (!match.hasMatch()) continue;
        // All parts at once, so that a part that reads %2 stays as it is.
        const QString text = translated(VARIABLE_MESSAGES[i]);
        switch (match.lastCapturedIndex()) {
        case 1: return text.arg(match.captured(1));
        case 2: return text.arg(match.captured(1), match.captured(2));
        default: return text.arg(match.captured(1), match.captured(2), match.captured(3));
        }
    }
    return QCoreApplication::translate("veska", english_text.c_str());
}

// A listing line: "F010  loop:  86 20           LDA   #$20", the names'
// column as wide as the longest name shown, none when there is none.
QString listing_line(const DisassembledLine& line, int label_width) {
    QString text = hex(line.address, 4) + QStringLiteral("  ");
    if (label_width > 0) {
        const QString label = line.label.empty() ? QString() : QString::fromStdString(line.label) + QLatin1Char(':');
        text += label.leftJustified(label_width + 2);
    }
    return text + QString::fromStdString(line.bytes).leftJustified(15) + QString::fromStdString(line.instruction);
}

QPushButton* button(const char* text, QWidget* parent, QLayout* layout) {
    auto* made = new QPushButton(translated(text), parent);
    made->setAutoDefault(false);
    made->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(made);
    return made;
}

}  // namespace

DebuggerWindow::DebuggerWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("DebuggerWindow"));
    setWindowTitle(QCoreApplication::translate("veska", "VESKA - Debug"));
    build();
    running_refresh_ = new QTimer(this);
    running_refresh_->setInterval(RUNNING_REFRESH_MS);
    connect(running_refresh_, &QTimer::timeout, this, [this] {
        if (isVisible() && !debugger.stopped) refresh();
    });
    running_refresh_->start();
    refresh();
}

DebuggerWindow::~DebuggerWindow() {
    // A field that has the keyboard reports its editing finished as it goes;
    // by then this window is no longer one to act on it.
    for (QWidget* child : findChildren<QWidget*>()) child->blockSignals(true);
}

void DebuggerWindow::build() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* top = new QVBoxLayout(this);

    // The commands.
    auto* commands = new QHBoxLayout;
    QPushButton* go = button(QT_TRANSLATE_NOOP("veska", "Continue (F5)"), this, commands);
    QPushButton* stop = button(QT_TRANSLATE_NOOP("veska", "Pause"), this, commands);
    QPushButton* step = button(QT_TRANSLATE_NOOP("veska", "Step (F11)"), this, commands);
    QPushButton* over = button(QT_TRANSLATE_NOOP("veska", "Step over (F10)"), this, commands);
    QPushButton* out = button(QT_TRANSLATE_NOOP("veska", "Step out (Shift+F11)"), this, commands);
    commands->addStretch(1);
    top->addLayout(commands);
    auto* more_commands = new QHBoxLayout;
    QPushButton* run_to = button(QT_TRANSLATE_NOOP("veska", "Run to"), this, more_commands);
    run_to_field_ = new QLineEdit(this);
    run_to_field_->setObjectName(QStringLiteral("run_to"));
    run_to_field_->setPlaceholderText(QCoreApplication::translate("veska", "address or name"));
    more_commands->addWidget(run_to_field_);
    QPushButton* symbols = button(QT_TRANSLATE_NOOP("veska", "Load symbols..."), this, more_commands);
    symbols->setObjectName(QStringLiteral("load_symbols"));
    more_commands->addStretch(1);
    top->addLayout(more_commands);
    connect(go, &QPushButton::clicked, this, [this] { go_on(StepMode::NONE); });
    connect(stop, &QPushButton::clicked, this, [this] { pause(); });
    connect(step, &QPushButton::clicked, this, [this] { go_on(StepMode::INSTRUCTION); });
    connect(over, &QPushButton::clicked, this, [this] { go_on(StepMode::OVER); });
    connect(out, &QPushButton::clicked, this, [this] { go_on(StepMode::OUT); });
    connect(run_to, &QPushButton::clicked, this, [this] { run_to_address(); });
    connect(run_to_field_, &QLineEdit::returnPressed, this, [this] { run_to_address(); });
    connect(symbols, &QPushButton::clicked, this, [this] { choose_symbol_file(); });

    // The keys of common debuggers; they stay in this window.
    auto shortcut = [this](QKeySequence keys, auto action) {
        auto* made = new QShortcut(keys, this);
        made->setContext(Qt::WindowShortcut);
        connect(made, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::Key_F5), [this] { go_on(StepMode::NONE); });
    shortcut(QKeySequence(Qt::Key_F10), [this] { go_on(StepMode::OVER); });
    shortcut(QKeySequence(Qt::Key_F11), [this] { go_on(StepMode::INSTRUCTION); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F11), [this] { go_on(StepMode::OUT); });
    shortcut(QKeySequence(Qt::Key_F9), [this] { toggle_breakpoint(); });

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    top->addWidget(status_);
    error_ = new QLabel(this);
    error_->setStyleSheet(QStringLiteral("color: #a00000"));
    top->addWidget(error_);

    auto* columns = new QHBoxLayout;
    top->addLayout(columns, 1);

    // Registers, flags and the cycle count.
    auto* left = new QVBoxLayout;
    columns->addLayout(left);
    auto* register_box = new QGroupBox(QCoreApplication::translate("veska", "Registers"), this);
    auto* register_grid = new QGridLayout(register_box);
    register_grid->setVerticalSpacing(2);
    for (int i = 0; i < REGISTER_COUNT; ++i) {
        auto* label = new QLabel(QString::fromLatin1(REGISTER_NAMES[i]), register_box);
        auto* field = new QLineEdit(register_box);
        field->setObjectName(QString::fromLatin1(REGISTER_NAMES[i]));
        field->setFont(fixed);
        field->setMaxLength(6);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("$FFFF00")));
        register_grid->addWidget(label, i, 0);
        register_grid->addWidget(field, i, 1);
        registers_[static_cast<size_t>(i)] = field;
        const char* name = REGISTER_NAMES[i];
        connect(field, &QLineEdit::editingFinished, this, [this, name] { register_edited(name); });
    }
    // The flags in two rows of four, so that the column stays narrow.
    auto* flag_grid = new QGridLayout;
    flag_grid->setVerticalSpacing(0);
    static constexpr const char* FLAG_NAMES[] = {"E", "F", "H", "I", "N", "Z", "V", "C"};
    for (int bit = 0; bit < 8; ++bit) {
        auto* box = new QCheckBox(QString::fromLatin1(FLAG_NAMES[bit]), register_box);
        box->setObjectName(QStringLiteral("flag_") + QString::fromLatin1(FLAG_NAMES[bit]));
        flags_[static_cast<size_t>(bit)] = box;
        flag_grid->addWidget(box, bit / 4, bit % 4);
        connect(box, &QCheckBox::toggled, this, [this, bit](bool on) { flag_toggled(bit, on); });
    }
    register_grid->addLayout(flag_grid, REGISTER_COUNT, 0, 1, 3);
    register_grid->setColumnStretch(2, 1);
    left->addWidget(register_box);
    cycles_ = new QLabel(this);
    cycles_->setObjectName(QStringLiteral("cycles"));
    left->addWidget(cycles_);

    auto* stack_box = new QGroupBox(QCoreApplication::translate("veska", "Call stack"), this);
    auto* stack_layout = new QVBoxLayout(stack_box);
    call_stack_ = new QListWidget(stack_box);
    call_stack_->setFont(fixed);
    call_stack_->setMaximumHeight(call_stack_->fontMetrics().height() * 6);
    stack_layout->addWidget(call_stack_);
    left->addWidget(stack_box);

    // Disassembly.
    auto* code_box = new QGroupBox(QCoreApplication::translate("veska", "Disassembly"), this);
    auto* code_layout = new QVBoxLayout(code_box);
    auto* code_row = new QHBoxLayout;
    disassembly_address_ = new QLineEdit(code_box);
    disassembly_address_->setPlaceholderText(QCoreApplication::translate("veska", "address or name"));
    follow_pc_ = new QCheckBox(QCoreApplication::translate("veska", "Follow PC"), code_box);
    follow_pc_->setChecked(true);
    code_row->addWidget(disassembly_address_);
    code_row->addWidget(follow_pc_);
    code_layout->addLayout(code_row);
    disassembly_ = new QListWidget(code_box);
    disassembly_->setObjectName(QStringLiteral("disassembly"));
    disassembly_->setFont(fixed);
    // Wide enough for a line without names; longer ones scroll.
    disassembly_->setMinimumWidth(disassembly_->fontMetrics().horizontalAdvance(QString(DISASSEMBLY_COLUMNS, QLatin1Char('0'))));
    code_layout->addWidget(disassembly_);
    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    right->addWidget(code_box, 3);
    right->addStretch(0);
    connect(disassembly_address_, &QLineEdit::returnPressed, this, [this] {
        follow_pc_->setChecked(false);
        refresh();
    });
    connect(follow_pc_, &QCheckBox::toggled, this, [this] { refresh(); });

    // Memory below the code; breakpoints and watchpoints under the registers.
    auto* memory_box = new QGroupBox(QCoreApplication::translate("veska", "Memory"), this);
    auto* memory_layout = new QVBoxLayout(memory_box);
    auto* memory_row = new QHBoxLayout;
    memory_address_ = new QLineEdit(QStringLiteral("$2000"), memory_box);
    memory_follows_ = new QComboBox(memory_box);
    memory_follows_->addItem(QCoreApplication::translate("veska", "Address"));
    for (const char* name : {"X", "Y", "U", "S", "PC", "D"}) memory_follows_->addItem(QString::fromLatin1(name));
    memory_row->addWidget(memory_address_);
    memory_row->addWidget(memory_follows_);
    memory_layout->addLayout(memory_row);
    memory_ = new QPlainTextEdit(memory_box);
    memory_->setObjectName(QStringLiteral("memory"));
    memory_->setReadOnly(true);
    memory_->setFont(fixed);
    memory_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memory_->setMinimumWidth(memory_->fontMetrics().horizontalAdvance(QString(MEMORY_COLUMNS, QLatin1Char('0'))) +
                             memory_->verticalScrollBar()->sizeHint().width() + 2 * memory_->frameWidth() +
                             2 * static_cast<int>(memory_->document()->documentMargin()));
    memory_->setMinimumHeight(memory_->fontMetrics().height() * 13);
    memory_layout->addWidget(memory_);
    memory_write_ = new QLineEdit(memory_box);
    memory_write_->setObjectName(QStringLiteral("memory_write"));
    memory_write_->setPlaceholderText(QCoreApplication::translate("veska", "write: ADDR BYTE..."));
    memory_layout->addWidget(memory_write_);
    right->addWidget(memory_box, 2);
    connect(memory_address_, &QLineEdit::returnPressed, this, [this] { refresh(); });
    connect(memory_follows_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(memory_write_, &QLineEdit::returnPressed, this, [this] { write_memory_from_field(); });

    auto* points_box = new QGroupBox(QCoreApplication::translate("veska", "Breakpoints and watchpoints"), this);
    auto* points_layout = new QVBoxLayout(points_box);
    points_ = new QListWidget(points_box);
    points_->setObjectName(QStringLiteral("points"));
    points_->setFont(fixed);
    points_->setMaximumHeight(points_->fontMetrics().height() * 6);
    points_layout->addWidget(points_);
    breakpoint_field_ = new QLineEdit(points_box);
    breakpoint_field_->setObjectName(QStringLiteral("breakpoint"));
    breakpoint_field_->setPlaceholderText(QCoreApplication::translate("veska", "break: ADDR[,COND]"));
    breakpoint_field_->setToolTip(QCoreApplication::translate("veska", "An address or name, and a condition such as A==$20 or [$2010]!=0"));
    points_layout->addWidget(breakpoint_field_);
    watchpoint_field_ = new QLineEdit(points_box);
    watchpoint_field_->setObjectName(QStringLiteral("watchpoint"));
    watchpoint_field_->setPlaceholderText(QCoreApplication::translate("veska", "watch: ADDR[-END][:r|w|rw]"));
    watchpoint_field_->setToolTip(QCoreApplication::translate("veska", "Bytes watched for reads (r), writes (w, the default) or both"));
    points_layout->addWidget(watchpoint_field_);
    auto* point_buttons = new QHBoxLayout;
    QPushButton* remove = button(QT_TRANSLATE_NOOP("veska", "Delete"), points_box, point_buttons);
    remove->setObjectName(QStringLiteral("delete_point"));
    point_buttons->addStretch(1);
    points_layout->addLayout(point_buttons);
    auto* undefined = new QCheckBox(QCoreApplication::translate("veska", "Stop at undefined opcodes"), points_box);
    undefined->setObjectName(QStringLiteral("stop_on_undefined"));
    undefined->setChecked(debugger.stop_on_undefined);
    points_layout->addWidget(undefined);
    left->addWidget(points_box, 1);
    connect(breakpoint_field_, &QLineEdit::returnPressed, this, [this] { add_breakpoint_from_field(); });
    connect(watchpoint_field_, &QLineEdit::returnPressed, this, [this] { add_watchpoint_from_field(); });
    connect(remove, &QPushButton::clicked, this, [this] { delete_selected_point(); });
    connect(undefined, &QCheckBox::toggled, this, [](bool on) { debugger.stop_on_undefined = on; });
}

QLineEdit* DebuggerWindow::register_field(const char* name) const {
    for (int i = 0; i < REGISTER_COUNT; ++i) {
        if (std::string(REGISTER_NAMES[i]) == name) return registers_[static_cast<size_t>(i)];
    }
    return nullptr;
}

void DebuggerWindow::show_error(const std::string& text) { error_->setText(message_text(text)); }

void DebuggerWindow::go_on(StepMode mode) {
    show_error("");
    if (!debugger.stopped && mode != StepMode::NONE) {
        // A step from a running machine: it stops first, then steps.
        pause();
        return;
    }
    if (!debugger.stopped) return;
    debugger_resume(mode);
    refresh();
}

void DebuggerWindow::pause() {
    if (!debugger.stopped) debugger_pause();
}

void DebuggerWindow::run_to_address() {
    uint16_t address = 0;
    std::string error;
    if (!parse_address(run_to_field_->text().toStdString(), symbols_, address, error)) {
        show_error(error);
        return;
    }
    show_error("");
    if (!debugger.stopped) {
        show_error("pause the machine first");
        return;
    }
    debugger_resume(StepMode::RUN_TO, address);
    refresh();
}

void DebuggerWindow::toggle_breakpoint() {
    uint16_t address = cpu.PC;
    if (QListWidgetItem* item = disassembly_->currentItem()) address = static_cast<uint16_t>(item->data(Qt::UserRole).toUInt());
    bool removed = false;
    for (size_t i = debugger.breakpoints.size(); i-- > 0;) {
        if (debugger.breakpoints[i].address != address) continue;
        debugger_delete_breakpoint(i);
        removed = true;
    }
    if (!removed) debugger_add_breakpoint(address, BreakCondition{});
    refresh();
}

bool DebuggerWindow::load_symbols(const std::string& path) {
    std::string error;
    if (!load_symbol_file(path, symbols_, error)) {
        show_error(error);
        return false;
    }
    show_error("");
    refresh();
    return true;
}

void DebuggerWindow::choose_symbol_file() {
    // In the folder of the last symbol file, remembered with the settings.
    FileDialogRequest request;
    request.filters = {{"Symbol files (*.sym)", "*.sym"}, {"All Files (*.*)", "*.*"}};
    request.initial_directory = dialog_folder(FileKind::SYMBOLS, false);
    request.default_extension = "sym";
    const FileDialogResult choice = ask_for_file(request);
    if (!choice.accepted) return;
    remember_folder(FileKind::SYMBOLS, choice.path);
    save_settings();
    load_symbols(choice.path);
}

void DebuggerWindow::closeEvent(QCloseEvent* event) {
    // Closed, it holds the machine no longer: a stop, a step or a pause
    // asked for goes, and the machine runs on. Its breakpoints and
    // watchpoints stay; one that stops the machine shows it again.
    debugger_let_go();
    show_error("");
    refresh();
    QWidget::closeEvent(event);
}

void DebuggerWindow::place_beside(QWidget& main) {
    // The frame the window manager gives the main window is the one this
    // window gets too.
    const QRect main_frame = main.frameGeometry();
    const QRect main_inside = main.geometry();
    const QMargins frame(main_inside.left() - main_frame.left(), main_inside.top() - main_frame.top(),
                         main_frame.right() - main_inside.right(), main_frame.bottom() - main_inside.bottom());
    const QScreen* screen = main.screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), sizeHint() * 2);
    constexpr int GAP = 8;
    const QSize wanted = sizeHint().expandedTo(minimumSizeHint());
    const QSize least = minimumSizeHint();
    const int frame_width = frame.left() + frame.right();
    // As wide as it asks where the screen has room beside the main window,
    // else narrower, down to the least it needs.
    const int room = area.width() - main_frame.width() - GAP - frame_width;
    const int width = std::clamp(room, least.width(), std::max(least.width(), wanted.width()));
    const int height = std::clamp(area.height() - frame.top() - frame.bottom(), std::min(least.height(), wanted.height()),
                                  wanted.height());
    const int outer_width = width + frame_width;
    // To the right of the main window; to its left when there is more room
    // there; and when neither side has room enough, the main window moves
    // along as little as needed for both to show whole.
    QPoint main_place = main_frame.topLeft();
    int x = 0;
    const int right_room = area.right() - main_frame.right() - GAP;
    const int left_room = main_frame.left() - area.left() - GAP;
    if (right_room >= outer_width || (left_room < outer_width && right_room >= left_room)) {
        if (right_room < outer_width && room >= least.width()) {
            main_place.setX(std::max(area.left(), area.right() + 1 - outer_width - GAP - main_frame.width()));
        }
        x = main_place.x() + main_frame.width() + GAP;
    } else {
        if (left_room < outer_width && room >= least.width()) {
            main_place.setX(std::min(area.right() + 1 - main_frame.width(), area.left() + outer_width + GAP));
        }
        x = main_place.x() - GAP - outer_width;
    }
    if (main_place != main_frame.topLeft()) main.move(main_place);
    // Whole on the screen in any case.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - outer_width));
    const int outer_height = height + frame.top() + frame.bottom();
    const int y = std::clamp(main_place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer_height));
    setGeometry(x + frame.left(), y + frame.top(), width, height);
}

void DebuggerWindow::register_edited(const char* name) {
    if (refreshing_ || !debugger.stopped) return;
    QLineEdit* field = register_field(name);
    uint16_t value = 0;
    if (!parse_register_text(field->text(), value) || !set_register(name, value)) {
        show_error(std::string("bad value for ") + name);
    } else {
        show_error("");
    }
    refresh();
}

void DebuggerWindow::flag_toggled(int bit, bool on) {
    if (refreshing_ || !debugger.stopped) return;
    const auto mask = static_cast<uint8_t>(0x80 >> bit);
    cpu.CC = on ? static_cast<uint8_t>(cpu.CC | mask) : static_cast<uint8_t>(cpu.CC & ~mask);
    refresh();
}

void DebuggerWindow::add_breakpoint_from_field() {
    uint16_t address = 0;
    BreakCondition condition;
    std::string error;
    if (!parse_breakpoint(breakpoint_field_->text().toStdString(), symbols_, address, condition, error)) {
        show_error(error);
        return;
    }
    debugger_add_breakpoint(address, condition);
    breakpoint_field_->clear();
    show_error("");
    refresh();
}

void DebuggerWindow::add_watchpoint_from_field() {
    Watchpoint watchpoint;
    std::string error;
    if (!parse_watchpoint(watchpoint_field_->text().toStdString(), symbols_, watchpoint, error)) {
        show_error(error);
        return;
    }
    debugger_add_watchpoint(watchpoint);
    watchpoint_field_->clear();
    show_error("");
    refresh();
}

void DebuggerWindow::delete_selected_point() {
    const int row = points_->currentRow();
    if (row < 0) return;
    const auto index = static_cast<size_t>(row);
    if (index < debugger.breakpoints.size()) {
        debugger_delete_breakpoint(index);
    } else {
        debugger_delete_watchpoint(index - debugger.breakpoints.size());
    }
    refresh();
}

void DebuggerWindow::write_memory_from_field() {
    const QStringList parts = memory_write_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    uint16_t address = 0;
    std::string error;
    if (parts.size() < 2 || !parse_address(parts[0].toStdString(), symbols_, address, error)) {
        show_error(error.empty() ? "write: ADDR BYTE..." : error);
        return;
    }
    std::vector<uint8_t> bytes;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        uint64_t value = 0;
        if (!parse_number(parts[i].toStdString(), value) || value > 0xFF) {
            show_error("'" + parts[i].toStdString() + "' is no byte");
            return;
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    for (uint8_t byte : bytes) debug_store8(address++, byte);
    memory_write_->clear();
    show_error("");
    refresh();
}

uint16_t DebuggerWindow::memory_address() const {
    switch (memory_follows_->currentIndex()) {
    case 1: return cpu.X;
    case 2: return cpu.Y;
    case 3: return cpu.U;
    case 4: return cpu.S;
    case 5: return cpu.PC;
    case 6: return cpu.D;
    default: break;
    }
    uint16_t address = 0;
    std::string error;
    parse_address(memory_address_->text().toStdString(), symbols_, address, error);
    return address;
}

void DebuggerWindow::refresh() {
    refreshing_ = true;
    const bool stopped = debugger.stopped;
    status_->setText(stopped ? message_text(stop_text(debugger.stop, symbols_)) : QCoreApplication::translate("veska", "Running"));
    for (int i = 0; i < REGISTER_COUNT; ++i) {
        QLineEdit* field = registers_[static_cast<size_t>(i)];
        field->setText(hex(register_value(i), is_byte_register(i) ? 2 : 4));
        field->setReadOnly(!stopped);
    }
    for (int bit = 0; bit < 8; ++bit) {
        QCheckBox* box = flags_[static_cast<size_t>(bit)];
        box->setChecked((cpu.CC & (0x80 >> bit)) != 0);
        box->setEnabled(stopped);
    }
    if (frame_clock.counting_cycles) {
        cycles_->setText(QCoreApplication::translate("veska", "Cycles in frame: %1").arg(frame_clock.cycle_count));
    } else {
        cycles_->setText(QCoreApplication::translate("veska", "Instructions in frame: %1").arg(frame_instruction_count));
    }

    // Around PC, or from the address typed (an instruction's start, as the
    // user gives it).
    uint16_t typed_address = 0;
    std::string typed_error;
    const bool from_typed = !follow_pc_->isChecked() &&
                            parse_address(disassembly_address_->text().toStdString(), symbols_, typed_address, typed_error);
    const std::vector<DisassembledLine> listing =
        from_typed ? disassemble_range(typed_address, DISASSEMBLY_BEFORE + DISASSEMBLY_AFTER + 1, symbols_)
                   : disassemble_around(cpu.PC, DISASSEMBLY_BEFORE, DISASSEMBLY_AFTER, symbols_);
    const QVariant selected = disassembly_->currentItem() ? disassembly_->currentItem()->data(Qt::UserRole) : QVariant();
    disassembly_->clear();
    int label_width = 0;
    for (const DisassembledLine& line : listing) label_width = std::max(label_width, static_cast<int>(line.label.size()));
    for (const DisassembledLine& line : listing) {
        const bool breakpoint = debugger.has_breakpoint_at[line.address];
        QString marks = QString::fromLatin1(breakpoint ? "*" : " ") + QString::fromLatin1(line.address == cpu.PC ? ">" : " ");
        auto* item = new QListWidgetItem(marks + listing_line(line, label_width), disassembly_);
        item->setData(Qt::UserRole, line.address);
        if (line.address == cpu.PC) disassembly_->setCurrentItem(item);
        if (selected.isValid() && selected.toUInt() == line.address) disassembly_->setCurrentItem(item);
    }

    memory_->setPlainText(QString::fromStdString(memory_text(memory_address(), MEMORY_BYTES, MEMORY_BYTES_PER_LINE)));
    memory_write_->setEnabled(stopped);

    call_stack_->clear();
    for (uint16_t address : call_stack(16)) call_stack_->addItem(QString::fromStdString(address_text(address, symbols_)));

    // By their numbers, which stay what they were given whatever is deleted.
    const int point_row = points_->currentRow();
    points_->clear();
    for (const Breakpoint& breakpoint : debugger.breakpoints) {
        const QString place = QString::fromStdString(address_text(breakpoint.address, symbols_));
        const QString condition = QString::fromStdString(condition_text(breakpoint.condition));
        points_->addItem(condition.isEmpty()
                             ? QCoreApplication::translate("veska", "%1  %2  hits %3")
                                   .arg(breakpoint.number)
                                   .arg(place)
                                   .arg(breakpoint.hits)
                             : QCoreApplication::translate("veska", "%1  %2  if %3  hits %4")
                                   .arg(breakpoint.number)
                                   .arg(place, condition)
                                   .arg(breakpoint.hits));
    }
    for (const Watchpoint& watchpoint : debugger.watchpoints) {
        QString range = QString::fromStdString(address_text(watchpoint.first, symbols_));
        if (watchpoint.last != watchpoint.first) range += QStringLiteral("-$") + hex(watchpoint.last, 4);
        points_->addItem(QCoreApplication::translate("veska", "w%1  %2:%3  hits %4")
                             .arg(watchpoint.number)
                             .arg(range, QString::fromLatin1(watch_kinds_text(watchpoint.kinds)))
                             .arg(watchpoint.hits));
    }
    if (point_row >= 0 && point_row < points_->count()) points_->setCurrentRow(point_row);
    refreshing_ = false;
}

}  // namespace veska
