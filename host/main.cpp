// Program entry: the command line, the application, the main window (whose
// creation runs the start-up), the files given, and the event loop. Without
// a display there is no window to create: the program says so and ends
// instead of aborting.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli.h"
#include "command_line.h"
#include "host.h"
#include "settings.h"
#include "window.h"

namespace veska {

namespace {

QtMessageHandler previous_message_handler = nullptr;
bool window_created = false;

// What the program says when there is no display to open its window on:
// the display it was given, and where to turn.
std::string no_display_text() {
    std::string given;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        given += std::string(given.empty() ? " (" : ", ") + name + " is \"" + value + "\"";
    }
    given = given.empty() ? " (neither DISPLAY nor WAYLAND_DISPLAY is set)" : given + ")";
    return "veska: there is no display to open the window on" + given +
           ".\nStart it in a desktop session, or run the MO5 without a window with veska-run.\n";
}

// Message boxes are the program's only channel: Qt's own debug output and
// warnings are not logged. Qt reports a platform it cannot open (no X
// server, no Wayland compositor) as a fatal message while the application
// starts: there is no display for the window.
void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) return;
    if (!window_created) {
        std::fputs(no_display_text().c_str(), stderr);
        std::_Exit(1);
    }
    if (previous_message_handler != nullptr) {
        previous_message_handler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
    std::abort();
}

}  // namespace

}  // namespace veska

using namespace veska;

int main(int argc, char** argv) {
    // Options and file kinds are settled before anything else: help, version
    // and usage errors need no display and open no window.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    CommandLine command_line = parse_command_line(arguments);
    switch (command_line.action) {
    case CommandLine::Action::HELP: return print_standard_output("veska", command_line_help());
    case CommandLine::Action::VERSION: return print_standard_output("veska", command_line_version());
    case CommandLine::Action::USAGE_ERROR:
        std::fprintf(stderr, "veska: %s\n%s", printable_text(command_line.error).c_str(), command_line_usage().c_str());
        return 2;
    case CommandLine::Action::RUN: break;
    }
    // Files named relative to where the program was started are taken from
    // there, whatever happens to the current directory later.
    for (std::string& file : command_line.files) {
        std::error_code failed;
        std::filesystem::path absolute = std::filesystem::absolute(file, failed);
        if (!failed) file = absolute.string();
    }

    previous_message_handler = qInstallMessageHandler(message_handler);
    // Qt sees the program name only: its own options (-platform, -style...)
    // are not the program's.
    int qt_argc = 1;
    char* qt_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qt_argc, qt_argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("veska"));
    // French texts for a user who reads French (LANGUAGE, LC_ALL,
    // LC_MESSAGES, LANG), with Qt's own for its file dialogs where they are
    // installed; English otherwise.
    QTranslator own_texts;
    QTranslator qt_texts;
    if (own_texts.load(QLocale(), QStringLiteral("veska"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(&own_texts);
        if (qt_texts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(&qt_texts);
        }
    }
    // The settings of the last run, and this run's written back, unless
    // --no-settings asks for the defaults.
    settings_path = command_line.no_settings ? QString() : default_settings_path();
    MainWindow window;
    window_created = true;
    window.show();
    // After the start-up (ROM image, hard reset), in the order given.
    window.open_files(command_line.files, QString::fromStdString(command_line.typed_text).toStdU32String(),
                      command_line.autostart);
    int status = application.exec();
    // A fatal message ended the program: status 1.
    return host_exit_status != 0 ? host_exit_status : status;
}
