// The program's windows on the Windows HID platform, with stand-in HID.dll, SetupApi.dll and
// file calls behind it: the pedals plugged in and found through the device-change broadcast
// that Qt's event loop delivers to the platform's hidden window, unplugged, rebooted by a
// write and back under the instance Windows kept, and the live axes following input reports
// read with overlapped reads waited for in Qt's event loop.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "hid/windows/WindowsHidPlatform.h"
#include "tests/hid/windows/StandInBus.h"
#include "ui/LiveAxesPanel.h"
#include "ui/controls/DBCheckBox.h"
#include "ui/controls/DBText.h"
#include "tests/ui/UiTestSupport.h"

using namespace qzr;
using namespace qzr::test;

class MainWindowOnStandInsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareApplication(*static_cast<QApplication*>(QApplication::instance())); }

    void init() {
        bus = std::make_unique<TStandInBus>();
        platform = std::make_unique<TWindowsHidPlatform>(TStandInBus::Libraries());
        bus->ServeLoadedStandIns();
        window = CreateProgramWindows(*platform);
        window->show();
        QTRY_COMPARE(window->lbStatus->text(), Ru("Не подключены"));
    }
    void cleanup() {
        window.reset();
        platform.reset();
        bus.reset();
    }

    void pedalsPluggedAndUnplugged() {
        QVERIFY(!window->btnAxis0->isVisibleTo(window.get()));
        Plug();
        QCOMPARE(window->DBText1->text(), QString::number(pedals->SerialNumber()));
        QVERIFY(window->btnAxis0->isVisibleTo(window.get()));

        bus->Unplug(*pedals);
        TStandInBus::BroadcastDeviceChange();
        QTRY_COMPARE(window->lbStatus->text(), Ru("Не подключены"));
        QVERIFY(!window->btnAxis0->isVisibleTo(window.get()));
        QVERIFY(window->lbStatusHint->text().contains(Ru("нет ни одного HID-устройства")));
    }

    // The reboot after "Сохранить данные" takes the pedals off the bus and brings them back on
    // their port, under the same instance and path; the window sees them go, finds them again,
    // and reads what was written.
    void aWriteRebootsThePedalsAndTheyAreFoundAgain() {
        Plug();
        QTest::mouseClick(window->wwCBDevConf_DF, Qt::LeftButton);
        const auto written = static_cast<uint8_t>(window->Global().DevConf.AsInteger());
        const uint32_t departures = window->Connection().Departures();
        QTest::mouseClick(window->btnSaveGlobal, Qt::LeftButton);
        // Removal and arrival come in one burst: the window may never show the pedals gone.
        QTRY_VERIFY_WITH_TIMEOUT(window->Connection().Departures() > departures, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(window->lbStatus->text(), Ru("Подключены"), 5000);
        QCOMPARE(static_cast<uint8_t>(window->Global().DevConf.AsInteger()), written);
    }

    void liveAxesFollowInputReports() {
        Plug();
        TLiveAxesPanel& panel = *window->pnLiveAxes;
        QTRY_COMPARE(panel.RowCount(), 3);
        pedals->SetAxes(2048, 0, 1023);
        QTRY_COMPARE((QStringList{panel.RowValue(0), panel.RowValue(1), panel.RowValue(2)}),
                     (QStringList{"2048", "0", "1023"}));
        pedals->SetAxes(100, 700, 5);
        QTRY_COMPARE((QStringList{panel.RowValue(0), panel.RowValue(1), panel.RowValue(2)}),
                     (QStringList{"100", "700", "5"}));

        bus->Unplug(*pedals);
        TStandInBus::BroadcastDeviceChange();
        QTRY_COMPARE(window->lbStatus->text(), Ru("Не подключены"));
        bus->Replug(*pedals);
        TStandInBus::BroadcastDeviceChange();
        QTRY_COMPARE(window->lbStatus->text(), Ru("Подключены"));
        pedals->SetAxes(3000, 10, 20);
        QTRY_COMPARE((QStringList{panel.RowValue(0), panel.RowValue(1), panel.RowValue(2)}),
                     (QStringList{"3000", "10", "20"}));
    }

private:
    void Plug() {
        pedals = std::make_shared<sim::TEmulatedPedals>();
        bus->Plug(pedals);
        TStandInBus::BroadcastDeviceChange();
        QTRY_COMPARE(window->lbStatus->text(), Ru("Подключены"));
    }

    std::unique_ptr<TStandInBus> bus;
    std::unique_ptr<TWindowsHidPlatform> platform;
    std::unique_ptr<TfmQZR_Rdr_CP_Main> window;
    std::shared_ptr<sim::TEmulatedPedals> pedals;
};

QTEST_MAIN(MainWindowOnStandInsTest)
#include "MainWindowOnStandInsTest.moc"
