// The desktop's file dialog as the file buttons open it: filtered to "*.json", starting in the
// home folder with the proposed name, and handing back the path the user chose. Qt's own dialog
// is what Linux shows; on Windows the same calls open the system's native dialog, which a test
// cannot answer, so this suite is Linux's. The windows reach either through IFileDialogs, which
// the other suites script on both systems.
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QtTest>

#include "ui/FileDialogs.h"
#include "tests/ui/UiTestSupport.h"

using namespace qzr;
using namespace qzr::test;

class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void proposedNameHasSerialNumberAndDate() {
        QCOMPARE(ProposedConfigFileName(1234, QDate(2026, 12, 1)), QString("qzr-pedals-1234-2026-12-01.json"));
        QCOMPARE(ProposedConfigFileName(65535, QDate(2027, 1, 31)), QString("qzr-pedals-65535-2027-01-31.json"));
    }

    void saveProposesTheNameInTheHomeFolderFilteredToJson() {
        TQtFileDialogs dialogs;
        QString shownFilter, shownFile;
        const QString chosen = QDir::home().filePath("chosen.json");
        TModalScript script;
        script.Then([&](QWidget& modal) {
            auto* dialog = qobject_cast<QFileDialog*>(&modal);
            QVERIFY(dialog);
            shownFilter = dialog->nameFilters().join(";");
            shownFile = dialog->selectedFiles().value(0);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText("chosen.json");
            static_cast<QDialog*>(dialog)->accept();
        });
        const QString path = dialogs.SaveFileName(nullptr, "qzr-pedals-1234-2026-12-01.json");
        QVERIFY(script.Done());
        QVERIFY2(shownFilter.contains("(*.json)"), qPrintable(shownFilter));
        QCOMPARE(shownFile, QDir::home().filePath("qzr-pedals-1234-2026-12-01.json"));
        QCOMPARE(path, chosen);
    }

    void cancellingOpenGivesNoPath() {
        TQtFileDialogs dialogs;
        QString shownFilter;
        TModalScript script;
        script.Then([&](QWidget& modal) {
            auto* dialog = qobject_cast<QFileDialog*>(&modal);
            QVERIFY(dialog);
            shownFilter = dialog->nameFilters().join(";");
            dialog->reject();
        });
        QVERIFY(dialogs.OpenFileName(nullptr).isEmpty());
        QVERIFY(script.Done());
        QVERIFY2(shownFilter.contains("(*.json)"), qPrintable(shownFilter));
    }
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"
