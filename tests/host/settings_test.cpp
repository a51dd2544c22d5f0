// Settings remembered between runs: a round trip through the file, the
// window started from them and writing them back as they change, damaged or
// strange files ignored with the defaults, and no file at all read or
// written without a settings path (--no-settings).
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "driver.h"
#include "host.h"
#include "machine.h"
#include "joysticks_dialog.h"
#include "settings.h"
#include "test_support.h"

using namespace veska;
using namespace test_support;

class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(write_rom_beside_program()); }
    void init() {
        reset_settings();
        input_settings = InputSettings{};
        recent_files = RecentFiles{};
        QVERIFY(scratch_.isValid());
        settings_path = scratch_.filePath(QStringLiteral("config/veska/veska.conf"));
        QFile::remove(settings_path);
    }
    void cleanup() { settings_path.clear(); }

    void default_path_is_under_the_config_folder();
    void round_trip();
    void damaged_files_give_the_defaults_data();
    void damaged_files_give_the_defaults();
    void strange_files_never_block_or_crash_data();
    void strange_files_never_block_or_crash();
    void an_oversized_file_is_never_read();
    void window_starts_from_them_and_writes_changes();
    void no_settings_path_reads_and_writes_nothing();

private:
    QTemporaryDir scratch_;
};

namespace {

void write_text(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The records that the settings fill, as a comparable text.
QString described() {
    QString text = QStringLiteral("speed %1 fps %2 dev %3%4%5%6 cycles %7 chars %8")
                       .arg(speed_settings.speed_percent)
                       .arg(speed_settings.display_fps)
                       .arg(device_settings.speaker)
                       .arg(device_settings.joysticks)
                       .arg(device_settings.light_pen)
                       .arg(device_settings.tape_unit)
                       .arg(timing_settings.cycle_timing)
                       .arg(input_settings.keys_by_character);
    text += QStringLiteral(" autostart %1 rewind %2").arg(autostart_settings.start_tapes).arg(rewind_ring.enabled);
    for (int joystick = 0; joystick < PAD_JOYSTICKS; ++joystick) {
        const JoystickSetting& setting = joystick_settings.joystick[joystick];
        text += QStringLiteral(" joy%1 %2 pad %3").arg(joystick).arg(static_cast<int>(setting.keys)).arg(setting.gamepad);
        for (int control = 0; control < JOYSTICK_CONTROLS; ++control) {
            text += QStringLiteral(" %1=%2").arg(setting.chosen[control], 0, 16).arg(joystick_key_names.names[joystick][control]);
        }
    }
    for (const std::string& folder : file_folders.last) text += QStringLiteral(" [%1]").arg(QString::fromStdString(folder));
    for (const std::string& path : recent_files.paths) text += QStringLiteral(" <%1>").arg(QString::fromStdString(path));
    return text;
}

}  // namespace

void SettingsTest::default_path_is_under_the_config_folder() {
    QCOMPARE(default_settings_path(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/veska/veska.conf"));
}

void SettingsTest::round_trip() {
    set_speed(150, 25);
    zoom_settings.zoom_x = 3;
    zoom_settings.zoom_y = 1;
    device_settings.joysticks = false;
    device_settings.tape_unit = false;
    timing_settings.cycle_timing = true;
    input_settings.keys_by_character = true;
    autostart_settings.start_tapes = true;
    session_set_rewind(true);
    JoystickSettings joysticks;
    joysticks.joystick[0] = JoystickSetting{JoystickKeys::ARROWS, {}, 1};
    joysticks.joystick[1] = JoystickSetting{JoystickKeys::CHOSEN, {0x11, 0x1F, 0x1E, 0x20, 0x39}, NO_GAMEPAD};
    QVERIFY(session_set_joysticks(joysticks));
    joystick_key_names.names[1][0] = QStringLiteral("Z");
    joystick_key_names.names[1][4] = QStringLiteral("Espace");
    file_folders.last[static_cast<int>(FileKind::K7)] = "/home/me/tapes/";
    file_folders.last[static_cast<int>(FileKind::STATE)] = "/home/me/d\xC3\xA9j\xC3\xA0/";
    recent_files.paths = {"/home/me/tapes/b.k7", "/home/me/game.rom", "/home/me/tapes/a.k7"};
    save_settings(QPoint(40, 50));
    const QString saved = described();

    reset_settings();
    input_settings = InputSettings{};
    recent_files = RecentFiles{};
    QVERIFY(described() != saved);
    WindowPlace place;
    load_settings(place);
    QCOMPARE(described(), saved);
    QCOMPARE(place.zoom_x, 3);
    QCOMPARE(place.zoom_y, 1);
    QVERIFY(place.position.has_value());
    QCOMPARE(*place.position, QPoint(40, 50));

    // Saved again without a position: the one saved stays.
    save_settings();
    load_settings(place);
    QVERIFY(place.position.has_value());
    QCOMPARE(*place.position, QPoint(40, 50));
}

void SettingsTest::damaged_files_give_the_defaults_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");  // what differs from the defaults, "" for nothing
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[\x01=\x02\n\x00\x00", 10) << QString();
    QTest::newRow("out of range")
        << QByteArray("[speed]\npercent=5000\ndisplay_fps=0\n[zoom]\nx=9\ny=-1\n[window]\nx=-5\ny=abc\n") << QString();
    QTest::newRow("wrong kinds")
        << QByteArray("[speed]\npercent=fast\n[devices]\nspeaker=maybe\n[options]\ncycle_timing=1\n") << QString();
    QTest::newRow("relative or odd paths")
        << QByteArray("[folders]\nk7=tapes\nstate=\n[recent]\n1\\path=game.rom\n2\\path=/x/notes.txt\nsize=2\n")
        << QString();
    QTest::newRow("one good value among bad ones")
        << QByteArray("[speed]\npercent=200\ndisplay_fps=99\n[zoom]\nx=banana\n") << QStringLiteral("speed 200");
    QTest::newRow("cut short") << QByteArray("[speed]\npercent=3") << QString();
    QTest::newRow("joysticks that cannot go together")
        << QByteArray("[joysticks]\n1\\keys=arrows\n2\\keys=arrows\n1\\gamepad=7\n") << QString();
    QTest::newRow("chosen keys that are no keys")
        << QByteArray("[joysticks]\n2\\keys=chosen\n2\\chosen=0x11,banana,0x1e,0x20\n") << QString();
}

void SettingsTest::damaged_files_give_the_defaults() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    write_text(settings_path, content);
    const QString defaults = described();
    WindowPlace place;
    load_settings(place);
    QCOMPARE(place.zoom_x, 2);
    QCOMPARE(place.zoom_y, 2);
    QVERIFY(!place.position.has_value());
    QString wanted = defaults;
    if (!expected.isEmpty()) wanted.replace(QStringLiteral("speed 100"), expected);
    QCOMPARE(described(), wanted);
    // Written back whole and good.
    save_settings();
    reset_settings();
    load_settings(place);
    QCOMPARE(described(), wanted);
}

void SettingsTest::strange_files_never_block_or_crash_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a directory") << QStringLiteral("directory");
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    QTest::newRow("too large") << QStringLiteral("large");
    QTest::newRow("unreadable") << QStringLiteral("unreadable");
    // The recent list's count is the file's word: only the list's 8 are looked at.
    QTest::newRow("a recent list of 2^31 - 1") << QStringLiteral("huge count");
}

void SettingsTest::strange_files_never_block_or_crash() {
    QFETCH(QString, kind);
    QDir().mkpath(QFileInfo(settings_path).absolutePath());
    const QByteArray native = QFile::encodeName(settings_path);
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(settings_path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("large")) {
        write_text(settings_path, QByteArray("[speed]\npercent=200\n") +
                                      QByteArray(static_cast<int>(SETTINGS_FILE_MAX_BYTES), '#'));
    } else if (kind == QLatin1String("huge count")) {
        write_text(settings_path, QByteArray("[recent]\n1\\path=notes.txt\nsize=2147483647\n"));
    } else {
        write_text(settings_path, QByteArray("[speed]\npercent=200\n"));
        QVERIFY(QFile::setPermissions(settings_path, QFileDevice::Permissions()));
    }
    const QString defaults = described();
    QElapsedTimer clock;
    clock.start();
    WindowPlace place;
    load_settings(place);
    save_settings(QPoint(1, 2));
    QVERIFY2(clock.elapsed() < 2000, "never waits");
    if (kind == QLatin1String("unreadable") && QFileInfo(settings_path).isReadable()) {
        // Root reads it anyway; the defaults are then not the point.
        QFile::remove(settings_path);
        return;
    }
    QCOMPARE(described(), defaults);
    if (kind == QLatin1String("directory")) QVERIFY(QFileInfo(settings_path).isDir());
    if (kind == QLatin1String("fifo")) QVERIFY(!QFileInfo(settings_path).isFile());
    QDir(settings_path).removeRecursively();
    QFile::remove(settings_path);
}

namespace {

// The bytes this process has read from files so far (Linux's count).
qint64 bytes_read_so_far() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

}  // namespace

// A settings file too large to be ours is read neither at the start nor when
// the settings are written back (at each change and at the exit).
void SettingsTest::an_oversized_file_is_never_read() {
    QDir().mkpath(QFileInfo(settings_path).absolutePath());
    {
        QFile file(settings_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("[window]\nx=7\ny=8\n") > 0);
        QVERIFY(file.resize(qint64{256} << 20));  // sparse: no disk used
    }
    const qint64 before = bytes_read_so_far();
    if (before < 0) QSKIP("no /proc/self/io here");
    WindowPlace place;
    load_settings(place);
    save_settings(QPoint(1, 2));
    save_settings();
    const qint64 read = bytes_read_so_far() - before;
    QVERIFY2(read < (qint64{1} << 20), qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    QVERIFY(!place.position.has_value());
    QVERIFY(QFileInfo(settings_path).size() < SETTINGS_FILE_MAX_BYTES);
    load_settings(place);
    QCOMPARE(*place.position, QPoint(1, 2));
}

void SettingsTest::window_starts_from_them_and_writes_changes() {
    write_text(settings_path, QByteArray("[speed]\npercent=200\ndisplay_fps=10\n[zoom]\nx=3\ny=1\n"
                                         "[devices]\ntape_unit=false\n[options]\ncycle_timing=true\n"));
    {
        auto window = open_main_window();
        QCOMPARE(speed_settings.speed_percent, 200u);
        QCOMPARE(pacing_timer.period_ms, 10u);
        QCOMPARE(display_objects.display_timer->interval(), 100);
        QCOMPARE(window->drawing_size(), QSize(1008, 216));
        QCOMPARE(window->display()->size(), QSize(1008, 216));
        QVERIFY(window->menu_action(Command::CYCLE_TIMING)->isChecked());
        QVERIFY(!window->menu_action(Command::OPEN_K7)->isEnabled());
        // A change is written at once.
        window->run_command(Command::CYCLE_TIMING);
        QSettings written(settings_path, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("options/cycle_timing")).toString(), QStringLiteral("false"));
        QCOMPARE(written.value(QStringLiteral("zoom/x")).toString(), QStringLiteral("3"));
        window->close();
    }
    // The window's place when it closed.
    QSettings written(settings_path, QSettings::IniFormat);
    QVERIFY(written.contains(QStringLiteral("window/x")));
    QVERIFY(written.contains(QStringLiteral("window/y")));
}

void SettingsTest::no_settings_path_reads_and_writes_nothing() {
    write_text(settings_path, QByteArray("[speed]\npercent=200\n"));
    const QString file = settings_path;
    settings_path.clear();
    QFile::remove(file);
    {
        auto window = open_main_window();
        QCOMPARE(speed_settings.speed_percent, 100u);
        window->run_command(Command::CYCLE_TIMING);
        window->close();
    }
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(QFileInfo(file).absolutePath()) || QDir(QFileInfo(file).absolutePath()).isEmpty());
}

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
