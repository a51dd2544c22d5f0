// The emulation's messages as the desktop shows them: raised inside a frame
// or an operation, reported, and shown once it is over, with their texts,
// captions and icons, in the order raised.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "cpu.h"
#include "driver.h"
#include "host.h"
#include "machine.h"
#include "test_support.h"

using namespace veska;
using namespace test_support;

class MessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(write_rom_beside_program()); }
    void init() { reset_settings(); }

    void every_message_in_order();
};

namespace {

struct Expected {
    QString text;
    QMessageBox::Icon icon;
};

// At 0x3000: `writes` cassette writes through the ROM's routine (a hook),
// then the undefined opcode 0x02 if `illegal`, then BRA *.
void program(int writes, bool illegal) {
    uint16_t at = 0x3000;
    for (int i = 0; i < writes; ++i) {
        for (uint8_t byte : {uint8_t{0xBD}, uint8_t{0xF1}, uint8_t{0xAF}}) bus_write8(at++, byte);  // JSR $F1AF
    }
    if (illegal) bus_write8(at++, 0x02);
    bus_write8(at++, 0x20);  // BRA *
    bus_write8(at, 0xFE);
    cpu.S = 0x9000;
    cpu.CC |= CC_I;
    cpu.PC = 0x3000;
}

}  // namespace

void MessagesTest::every_message_in_order() {
    QTemporaryDir directory;
    const std::string missing_k7 = directory.filePath(QStringLiteral("none.k7")).toStdString();
    const std::string missing_rom = directory.filePath(QStringLiteral("none.rom")).toStdString();
    const QString illegal = QStringLiteral("Illegal 6809 operation code\nCode = 02 at PC = 3007");
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> act;
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases = {
        {"hooks then an undefined opcode, in one frame",
         [](MainWindow&) { program(2, true); },
         {{QStringLiteral("K7 is write protected"), QMessageBox::NoIcon},
          {QStringLiteral("K7 is write protected"), QMessageBox::NoIcon},
          {illegal, QMessageBox::NoIcon}}},
        {"a write with no cassette unit",
         [](MainWindow&) {
             device_settings.tape_unit = false;
             program(1, false);
         },
         {{QStringLiteral("K7 drive not selected"), QMessageBox::NoIcon}}},
        {"a write with no cassette",
         [](MainWindow&) {
             tape_drive.write_protected = false;
             program(1, false);
         },
         {{QStringLiteral("K7 not opened"), QMessageBox::NoIcon}}},
        {"files from outside that cannot be opened",
         [&](MainWindow& window) { window.open_files({missing_k7, missing_rom}); },
         {{QStringLiteral("K7 file open error"), QMessageBox::Warning},
          {QStringLiteral("Cartridge file opening error"), QMessageBox::Warning}}},
    };
    for (const Case& c : cases) {
        reset_settings();
        auto window = open_main_window();
        tape_drive.write_protected = true;
        std::vector<SeenMessage> seen;
        ModalScript script;
        script.accept_all_messages(&seen);
        c.act(*window);
        QVERIFY2(wait_until([&] { return seen.size() >= c.expected.size(); }), c.name);
        // Nothing more comes: the program is left looping.
        QTest::qWait(100);
        QCOMPARE(seen.size(), c.expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen[i].text, c.expected[i].text);
            QCOMPARE(seen[i].icon, c.expected[i].icon);
            QCOMPARE(seen[i].caption, QStringLiteral("VESKA error"));
            QVERIFY2(!seen[i].has_owner, c.name);
            QVERIFY2(seen[i].stays_on_top, c.name);
            QCOMPARE(seen[i].modality, Qt::ApplicationModal);
        }
        // Boxes from frames that follow each other within 2 s pause the
        // machine once answered, the ones of a single frame too.
        QCOMPARE(window->paused(), std::string(c.name).find("frame") != std::string::npos);
    }
}

QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
