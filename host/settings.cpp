// The remembered settings on QSettings' INI format. Every value is checked
// as it is read, so a file edited by hand or cut short can only cost the
// values it spoils; a file QSettings cannot parse costs them all.
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

#include "driver.h"
#include "file_commands.h"
#include "host.h"
#include "joysticks_dialog.h"
#include "shared.h"

namespace veska {

QString settings_path;

namespace {

// The folder keys by file kind, in FileKind's order.
constexpr const char* FOLDER_KEYS[FILE_KIND_COUNT] = {
    "folders/k7",      "folders/cartridge", "folders/state",  "folders/screenshot",
    "folders/sound",   "folders/program",   "folders/symbols", "folders/system_rom"};

// A regular file of a plausible size, or none at all: QSettings is given
// nothing else, so that a FIFO or a device never blocks the start-up.
bool readable_settings_file(const QString& path) {
    QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() <= SETTINGS_FILE_MAX_BYTES;
}

std::optional<uint32_t> read_number(const QSettings& settings, const char* key, uint32_t low, uint32_t high) {
    bool ok = false;
    uint32_t value = settings.value(QLatin1String(key)).toString().toUInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

void read_flag(const QSettings& settings, const char* key, bool& flag) {
    QString text = settings.value(QLatin1String(key)).toString();
    if (text == QLatin1String("true")) flag = true;
    if (text == QLatin1String("false")) flag = false;
}

// An absolute path, or nothing.
std::string read_path(const QSettings& settings, const QString& key) {
    QString text = settings.value(key).toString();
    if (!QDir::isAbsolutePath(text) || text.contains(QChar(0))) return {};
    return QFile::encodeName(text).toStdString();
}

QString text_of(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The joysticks, "joysticks/1/..." and "joysticks/2/...": the keys
// (keypad, arrows or chosen), the chosen keys as PC key numbers with the
// names they had when chosen, and the gamepad (1, 2 or none).
constexpr const char* JOYSTICK_KEYS_TEXT[] = {"keypad", "arrows", "chosen"};

QString joystick_key(int joystick, const char* what) {
    return QStringLiteral("joysticks/%1/%2").arg(joystick + 1).arg(QLatin1String(what));
}

// The settings' joysticks, only if all of them read and go together;
// otherwise the ones in force stay.
void read_joysticks(const QSettings& settings) {
    JoystickSettings read = joystick_settings;
    JoystickKeyNames names = joystick_key_names;
    for (int joystick = 0; joystick < PAD_JOYSTICKS; ++joystick) {
        JoystickSetting& setting = read.joystick[joystick];
        const QString keys = settings.value(joystick_key(joystick, "keys")).toString();
        for (int kind = 0; kind < 3; ++kind) {
            if (keys == QLatin1String(JOYSTICK_KEYS_TEXT[kind])) setting.keys = static_cast<JoystickKeys>(kind);
        }
        const QStringList chosen = settings.value(joystick_key(joystick, "chosen")).toString().split(QLatin1Char(','));
        const QStringList chosen_names = settings.value(joystick_key(joystick, "names")).toStringList();
        if (chosen.size() == JOYSTICK_CONTROLS) {
            for (int control = 0; control < JOYSTICK_CONTROLS; ++control) {
                bool ok = false;
                const uint32_t key = chosen[control].trimmed().toUInt(&ok, 0);
                setting.chosen[control] = ok && key < PC_KEY_COUNT ? static_cast<uint16_t>(key) : 0;
                names.names[joystick][control] =
                    chosen_names.size() == JOYSTICK_CONTROLS ? chosen_names[control].left(32) : QString();
            }
        }
        const QString pad = settings.value(joystick_key(joystick, "gamepad")).toString();
        if (pad == QLatin1String("1")) setting.gamepad = 0;
        if (pad == QLatin1String("2")) setting.gamepad = 1;
        if (pad == QLatin1String("none")) setting.gamepad = NO_GAMEPAD;
    }
    if (session_set_joysticks(read)) joystick_key_names = names;
}

void write_joysticks(QSettings& settings) {
    for (int joystick = 0; joystick < PAD_JOYSTICKS; ++joystick) {
        const JoystickSetting& setting = joystick_settings.joystick[joystick];
        settings.setValue(joystick_key(joystick, "keys"),
                          QLatin1String(JOYSTICK_KEYS_TEXT[static_cast<int>(setting.keys)]));
        QStringList chosen;
        QStringList names;
        for (int control = 0; control < JOYSTICK_CONTROLS; ++control) {
            chosen << QStringLiteral("0x%1").arg(setting.chosen[control], 3, 16, QLatin1Char('0'));
            names << joystick_key_names.names[joystick][control];
        }
        settings.setValue(joystick_key(joystick, "chosen"), chosen.join(QLatin1Char(',')));
        settings.setValue(joystick_key(joystick, "names"), names);
        const QString pad =
            setting.gamepad == NO_GAMEPAD ? QStringLiteral("none") : QString::number(setting.gamepad + 1);
        settings.setValue(joystick_key(joystick, "gamepad"), pad);
    }
}

}  // namespace

QString default_settings_path() {
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) return {};
    return config + QStringLiteral("/veska/veska.conf");
}

QString settings_folder() {
    const QString path = settings_path.isEmpty() ? default_settings_path() : settings_path;
    if (path.isEmpty()) return {};
    return QFileInfo(path).absolutePath();
}

void load_settings(WindowPlace& place) {
    place = WindowPlace{zoom_settings.zoom_x, zoom_settings.zoom_y, std::nullopt};
    if (settings_path.isEmpty() || !readable_settings_file(settings_path)) return;
    QSettings settings(settings_path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return;

    uint32_t speed = read_number(settings, "speed/percent", 10, 999).value_or(speed_settings.speed_percent);
    uint32_t fps = read_number(settings, "speed/display_fps", 1, 50).value_or(speed_settings.display_fps);
    set_speed(speed, fps);
    place.zoom_x = static_cast<int>(read_number(settings, "zoom/x", 1, 4).value_or(2));
    place.zoom_y = static_cast<int>(read_number(settings, "zoom/y", 1, 4).value_or(2));
    read_flag(settings, "devices/speaker", device_settings.speaker);
    read_flag(settings, "devices/joysticks", device_settings.joysticks);
    read_flag(settings, "devices/light_pen", device_settings.light_pen);
    read_flag(settings, "devices/tape_unit", device_settings.tape_unit);
    read_flag(settings, "options/cycle_timing", timing_settings.cycle_timing);
    read_flag(settings, "options/keys_by_character", input_settings.keys_by_character);
    read_flag(settings, "options/autostart", autostart_settings.start_tapes);
    bool rewind = rewind_ring.enabled;
    read_flag(settings, "options/rewind", rewind);
    session_set_rewind(rewind);
    read_joysticks(settings);

    for (int kind = 0; kind < FILE_KIND_COUNT; ++kind) {
        std::string folder = read_path(settings, QLatin1String(FOLDER_KEYS[kind]));
        if (!folder.empty()) file_folders.last[kind] = folder;
    }
    recent_files.paths.clear();
    // No more entries are looked at than the list holds: the count is the
    // file's word, and a huge one must not keep the start-up busy.
    const int count = std::min(settings.beginReadArray(QStringLiteral("recent")), static_cast<int>(RECENT_FILES_MAX));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        std::string path = read_path(settings, QStringLiteral("path"));
        const OutsideFileKind kind = outside_file_kind(path);
        if (!path.empty() && (kind == OutsideFileKind::TAPE || kind == OutsideFileKind::CARTRIDGE)) {
            recent_files.paths.push_back(path);
        }
    }
    settings.endArray();

    std::optional<uint32_t> x = read_number(settings, "window/x", 0, 100000);
    std::optional<uint32_t> y = read_number(settings, "window/y", 0, 100000);
    if (x && y) place.position = QPoint(static_cast<int>(*x), static_cast<int>(*y));
}

void save_settings(const std::optional<QPoint>& window_position) {
    if (settings_path.isEmpty()) return;
    QFileInfo info(settings_path);
    // Something else in its place (a directory, a FIFO) is left alone.
    if (info.exists() && !info.isFile()) return;
    QDir().mkpath(info.absolutePath());
    std::optional<QPoint> position = window_position;
    // The saved position is read only from a file that load_settings would
    // read: an oversized one is not ours and is never parsed.
    if (!position && readable_settings_file(settings_path)) {
        QSettings old(settings_path, QSettings::IniFormat);
        if (old.status() == QSettings::NoError) {
            bool ok_x = false, ok_y = false;
            int x = old.value(QStringLiteral("window/x")).toString().toInt(&ok_x);
            int y = old.value(QStringLiteral("window/y")).toString().toInt(&ok_y);
            if (ok_x && ok_y) position = QPoint(x, y);
        }
    }
    // Written afresh: whatever a damaged file held goes.
    QFile::remove(settings_path);
    QSettings settings(settings_path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("speed/percent"), speed_settings.speed_percent);
    settings.setValue(QStringLiteral("speed/display_fps"), speed_settings.display_fps);
    settings.setValue(QStringLiteral("zoom/x"), zoom_settings.zoom_x);
    settings.setValue(QStringLiteral("zoom/y"), zoom_settings.zoom_y);
    settings.setValue(QStringLiteral("devices/speaker"), device_settings.speaker);
    settings.setValue(QStringLiteral("devices/joysticks"), device_settings.joysticks);
    settings.setValue(QStringLiteral("devices/light_pen"), device_settings.light_pen);
    settings.setValue(QStringLiteral("devices/tape_unit"), device_settings.tape_unit);
    settings.setValue(QStringLiteral("options/cycle_timing"), timing_settings.cycle_timing);
    settings.setValue(QStringLiteral("options/keys_by_character"), input_settings.keys_by_character);
    settings.setValue(QStringLiteral("options/autostart"), autostart_settings.start_tapes);
    settings.setValue(QStringLiteral("options/rewind"), rewind_ring.enabled);
    write_joysticks(settings);
    for (int kind = 0; kind < FILE_KIND_COUNT; ++kind) {
        if (!file_folders.last[kind].empty()) {
            settings.setValue(QLatin1String(FOLDER_KEYS[kind]), text_of(file_folders.last[kind]));
        }
    }
    settings.beginWriteArray(QStringLiteral("recent"), static_cast<int>(recent_files.paths.size()));
    for (size_t i = 0; i < recent_files.paths.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(QStringLiteral("path"), text_of(recent_files.paths[i]));
    }
    settings.endArray();
    if (position && position->x() >= 0 && position->y() >= 0) {
        settings.setValue(QStringLiteral("window/x"), position->x());
        settings.setValue(QStringLiteral("window/y"), position->y());
    }
    settings.sync();
}

}  // namespace veska
