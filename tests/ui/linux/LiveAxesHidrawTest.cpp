// The side panel's live axes on the Linux platform, the pedals being a hidraw node served by
// FUSE: the values follow the reports queued on the node, a burst is read in one go, nothing is
// read while the window is minimised, and a node that goes in the middle of a burst ends the
// reading for good.
#include <QtTest>

#include "hid/LiveAxes.h"
#include "tests/hid/linux/HidrawFuseFixture.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/LiveAxesPanel.h"
#include "ui/LiveInput.h"

using namespace qzr;
using namespace qzr::test;

class LiveAxesHidrawTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareApplication(*static_cast<QApplication*>(QApplication::instance())); }

    void init() {
        QVERIFY_THROWS_NO_EXCEPTION(fixture = std::make_unique<THidrawFuseFixture>());
        platform.listed = {{"0003:16C0:0612.0001", fixture->AddNode(pedals)}};
        window = CreateProgramWindows(platform);
        window->show();
        QTRY_COMPARE(window->lbStatus->text(), Ru("Подключены"));
        QTRY_COMPARE(Panel().RowCount(), 3);
        QVERIFY(window->LiveInput().IsReading());
        QTest::qWait(50);   // the start-up's refreshes are over
    }
    void cleanup() {
        window.reset();
        QVERIFY2(fixture->Unmount(), "a descriptor of the node was left open");
        fixture.reset();
    }

    void valuesFollowTheQueuedReports() {
        pedals.SetAxes(2048, 0, 1023);
        QTRY_COMPARE(Values(), (QStringList{"2048", "0", "1023"}));
        pedals.SetAxes(100, 200, 300);
        QTRY_COMPARE(Values(), (QStringList{"100", "200", "300"}));
    }

    // Reports that came while the program was busy are read together, and only the last one is
    // shown.
    void aBurstIsReadInOneGo() {
        QStringList shown;
        connect(&window->LiveInput(), &TLiveInput::refreshed, this, [&] { shown << Panel().RowValue(0); });
        const int readBefore = fixture->ReportsRead();
        for (uint16_t i = 1; i <= 30; ++i) pedals.SetAxes(i, 0, 0);
        QTRY_COMPARE(Panel().RowValue(0), QStringLiteral("30"));
        QTest::qWait(100);
        QCOMPARE(shown, QStringList{"30"});
        QCOMPARE(fixture->ReportsRead() - readBefore, 30);
    }

    void nothingIsReadWhileMinimised() {
        const int filesWhileShown = fixture->OpenFileCount(pedals);
        window->showMinimized();
        QVERIFY(!window->LiveInput().IsReading());
        QTRY_COMPARE(fixture->OpenFileCount(pedals), filesWhileShown - 1);
        const int reads = fixture->ReadCount();
        pedals.SetAxes(7, 7, 7);
        QTest::qWait(100);
        QCOMPARE(fixture->ReadCount(), reads);

        window->showNormal();
        QVERIFY(window->LiveInput().IsReading());
        pedals.SetAxes(8, 9, 10);
        QTRY_COMPARE(Values(), (QStringList{"8", "9", "10"}));
    }

    // What came before the node went is still read; then reading ends, and the node is neither
    // read again nor opened again.
    void unplugInTheMiddleOfABurstEndsReadingOnce() {
        const int filesWhileReading = fixture->OpenFileCount(pedals);
        for (uint16_t i = 1; i <= 10; ++i) pedals.SetAxes(i, 0, 0);
        fixture->Unplug(pedals);
        for (uint16_t i = 11; i <= 15; ++i) pedals.SetAxes(i, 0, 0);
        QTRY_VERIFY(!window->LiveInput().IsReading());
        const TLiveAxis* rudder = window->LiveInput().Axes().Find(SimulationControlsPage, 0xBA);
        QVERIFY(rudder);
        QCOMPARE(rudder->value, 10);
        QTRY_COMPARE(fixture->OpenFileCount(pedals), filesWhileReading - 1);
        const int reads = fixture->ReadCount();
        QTest::qWait(200);
        QCOMPARE(fixture->ReadCount(), reads);
        QCOMPARE(fixture->OpenFileCount(pedals), filesWhileReading - 1);
    }

private:
    TLiveAxesPanel& Panel() { return *window->pnLiveAxes; }
    QStringList Values() { return {Panel().RowValue(0), Panel().RowValue(1), Panel().RowValue(2)}; }

    // The pedals outlive the fixture that serves them, the fixture the windows that read it.
    sim::TEmulatedPedals pedals;
    TFixtureListedPlatform platform;
    std::unique_ptr<THidrawFuseFixture> fixture;
    std::unique_ptr<TfmQZR_Rdr_CP_Main> window;
};

QTEST_MAIN(LiveAxesHidrawTest)
#include "LiveAxesHidrawTest.moc"
