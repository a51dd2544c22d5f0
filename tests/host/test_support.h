// Helpers of the desktop program's Qt tests: the ROM beside the test
// program, a script that answers modal windows as they appear, and the main
// window opened with the machine's settings at their defaults.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file_commands.h"
#include "window.h"

namespace veska {

namespace test_support {

// Writes the test ROM as veska.sys beside the test program.
bool write_rom_beside_program();
// Removes it (for the missing-ROM start-up).
void remove_rom_beside_program();

struct SeenMessage {
    QString caption;
    QString text;
    QString detail;  // the line below the text: a file and the system's reason
    bool has_owner = false;
    QWidget* owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool stays_on_top = false;
    bool only_ok = false;
};

// Answers modal windows one step at a time: each step is called with the
// active modal window, whenever there is one, until it returns true.
class ModalScript : public QObject {
public:
    using Step = std::function<bool(QWidget*)>;
    ModalScript();
    ~ModalScript() override;
    void add(Step step) { steps_.push_back(std::move(step)); }
    // Accepts every message box that shows up, recording it, unless the
    // waiting step takes it.
    void accept_all_messages(std::vector<SeenMessage>* seen) { seen_ = seen; }
    bool done() const { return steps_.empty(); }

private:
    void poll();
    std::deque<Step> steps_;
    std::vector<SeenMessage>* seen_ = nullptr;
    QTimer timer_;
    QWidget* unanswered_ = nullptr;  // a modal window no step has taken
    qint64 unanswered_since_ = 0;
};

SeenMessage describe(QMessageBox* box);
// Presses a message box's OK (or its only button).
void press_ok(QMessageBox* box);

// Puts speed, display rate, zoom and devices back to their starting values,
// forgets the dialogs' folders and closes any K7 file, so each test starts
// from a fresh program.
void reset_settings();

// Creates the main window (running its start-up), accepting and recording
// the message boxes shown meanwhile, and shows it.
std::unique_ptr<MainWindow> open_main_window(std::vector<SeenMessage>* seen = nullptr);

// Processes events until `condition` holds or `timeout_ms` passes.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 3000);

}  // namespace test_support

}  // namespace veska
