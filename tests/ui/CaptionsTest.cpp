// Every caption of every window fits its room, with Tahoma and with the sans the program falls
// back to where Tahoma is missing: buttons, labels, check boxes, group titles and the axis
// dialog's row captions, in each state that changes them.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTreeWidgetItem>
#include <QtTest>

#include "config/ConfigFile.h"
#include "tests/config/FactoryStructures.h"
#include "ui/AppFont.h"
#include "ui/ApplyProgress.h"
#include "ui/ConfigPreview.h"
#include "ui/AxisConf.h"
#include "ui/RubrWindow.h"
#include "ui/controls/DBPickEdit.h"
#include "ui/controls/DataInspector.h"
#include "UiTestSupport.h"

using namespace qzr;
using namespace qzr::test;

namespace {

// Collects every visible caption of the program's windows, each with the width its text needs in
// the widget's own font and the width the style or layout gives it, then fails with a list of
// every caption whose need is greater than its room. CaptionsOf walks a window's visible widgets,
// RowCaptionsOf walks the axis dialog's inspector rows, and Clipped turns the combined list into a
// message that is empty when everything fits. Each test sets whether the fallback font is forced,
// then sets the application font from UiFont(11) before building any window. cleanup undoes the
// forcing after every test function. The windows are measured in each state that changes their
// captions: disconnected, connected, calibrating, the axis dialog with its pick list, the file
// previews and the apply progress.
struct TCaption {
    QString where;
    QString text;
    int needed;
    int room;
};

// Joins the window's object name and the widget's object name with a slash, so a failure message
// says where the clipped caption is.
QString NameOf(const QWidget& widget) {
    return widget.window()->objectName() + "/" + widget.objectName();
}

// Width the style gives a push button's or check box's text.
int ButtonRoom(const QAbstractButton& button) {
    // initFrom copies the button's state, font and rectangle into the option, so the contents
    // rectangle is measured at the button's current size.
    QStyleOptionButton option;
    option.initFrom(&button);
    // Check boxes are measured by the contents area beside the indicator, and every other button
    // kind by the push-button contents area.
    const bool isBox = qobject_cast<const QCheckBox*>(&button) != nullptr;
    return button.style()->subElementRect(isBox ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents,
                                          &option, &button).width();
}

// The room for a group title is the box width less the style's left layout margin, counted once
// for each side.
int GroupTitleRoom(const QGroupBox& group) {
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return group.width() - 2 * group.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, &option, &group);
}

// The captions shown in `window` now, with what each needs and what it has.
QList<TCaption> CaptionsOf(QWidget& window) {
    QList<TCaption> captions;
    // findChildren returns every descendant, not just direct children, so widgets inside nested
    // panels and groups are measured too.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // A widget hidden by itself or by any ancestor is skipped, so only what the current state
        // shows is counted.
        if (!widget->isVisibleTo(&window)) continue;
        // Each widget is measured in its own font, which may differ from the application font the
        // test has set.
        const QFontMetrics metrics(widget->font());
        // Each widget is counted at most once, tried first as a button, then as a label, then as a
        // group box. Empty texts are skipped, and wrapping labels are skipped because they reflow
        // instead of clipping. The label's margin lies inside its contents rectangle, so it is
        // added to the need on both sides.
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty())
            captions.append({NameOf(*button), button->text(), metrics.horizontalAdvance(button->text()), ButtonRoom(*button)});
        else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty() && !label->wordWrap())
            captions.append({NameOf(*label), label->text(), metrics.horizontalAdvance(label->text()) + 2 * label->margin(),
                             label->contentsRect().width()});
        else if (auto* group = qobject_cast<QGroupBox*>(widget); group && !group->title().isEmpty())
            captions.append({NameOf(*group), group->title(), metrics.horizontalAdvance(group->title()), GroupTitleRoom(*group)});
    }
    return captions;
}

// The inspector's row captions, in the caption column less their indentation and margins.
QList<TCaption> RowCaptionsOf(TDataInspector& inspector) {
    QList<TCaption> captions;
    // Each row's need gets the style's focus-frame margin plus one pixel on each side; for
    // example, a metric of 2 adds 2 * (2 + 1) = 6 px.
    const int margins = 2 * (inspector.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &inspector) + 1);
    // The iterator visits every item of the tree in order, children included.
    for (QTreeWidgetItemIterator it(&inspector); *it; ++it) {
        QTreeWidgetItem* row = *it;
        if (row->isFirstColumnSpanned()) continue;   // group rows span the whole width
        // The room is the width of the row's cell in column 0; only the text and the margins are
        // added to the need.
        const QRect cell = inspector.visualRect(inspector.indexFromItem(row, 0));
        const QFontMetrics metrics(row->font(0));
        captions.append({inspector.objectName() + ": " + row->text(0), row->text(0),
                         metrics.horizontalAdvance(row->text(0)) + margins, cell.width()});
    }
    return captions;
}

// Reports each caption that needs more pixels than it has, giving its location, quoted text, need
// and room, all joined by semicolons. A need equal to the room passes, and an empty string means
// every caption fits.
QString Clipped(const QList<TCaption>& captions) {
    QStringList clipped;
    for (const TCaption& c : captions)
        if (c.needed > c.room) clipped << QString("%1 \"%2\" needs %3 px, has %4").arg(c.where, c.text).arg(c.needed).arg(c.room);
    return clipped.join("; ");
}

} // namespace

class CaptionsTest : public QObject {
    Q_OBJECT

private slots:
    // Prepares the application once, before any test function builds a window.
    void initTestCase() { PrepareApplication(*static_cast<QApplication*>(QApplication::instance())); }
    // Runs after every test function, so a forced fallback font from one data row does not carry
    // over into the next row or function.
    void cleanup() {
        ForceFallbackUiFont(false);
        QApplication::setFont(UiFont(11));
    }

    // Each caption test runs twice: once with Tahoma and once with the fallback sans forced.
    void everyCaptionFits_data() {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("Tahoma") << false;
        QTest::newRow("fallback sans") << true;
    }

    void everyCaptionFits() {
        QFETCH(bool, fallback);
        // Forcing must come before UiFont is asked for the font and before any window is built, so
        // every window below is measured in the chosen font.
        ForceFallbackUiFont(fallback);
        QApplication::setFont(UiFont(11));
        QList<TCaption> captions;

        // A program without pedals shows the disconnected captions. It stays alive until the
        // function ends, next to the connected program built after it.
        TProgram disconnected(false);
        disconnected.Start();
        captions << CaptionsOf(disconnected.Main());

        TProgram program;
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        // Captions are collected only once the status reads connected, because the controls that
        // appear with the pedals are hidden before that.
        QTRY_COMPARE(main.lbStatus->text(), Ru("Подключены"));
        // Confirms that the forced choice took effect: the family is Tahoma exactly when the
        // fallback is not forced.
        QVERIFY(fallback != (main.font().family() == "Tahoma"));
        captions << CaptionsOf(main);
        QTest::mouseClick(main.BtnCalibr, Qt::LeftButton);   // "Калибровать" becomes "Закончить калибровку"
        // The cancel button turning enabled marks the calibrating state, and only then is the
        // window measured again.
        QTRY_VERIFY(main.btnCancelCalibr->isEnabled());
        captions << CaptionsOf(main);

        TfmAxisConf& dialog = *main.fmAxisConf;
        // Both axis buttons open the same dialog object, so its row captions are measured once for
        // each of the two axes.
        for (QPushButton* axisButton : {main.btnAxis0, main.btnAxis1}) {
            // The script handles the modal windows in the order they appear: first the axis
            // dialog, then the pick list opened from it.
            TModalScript script;
            script.Then([&](QWidget& axisDialog) {
                captions << CaptionsOf(axisDialog) << RowCaptionsOf(*dialog.wwDataInspector1);
                // Opens the pick list, which the script's second step measures and rejects.
                QTest::mouseClick(dialog.cdNStructConfUsage_HIDUsage->PickButton(), Qt::LeftButton);
                static_cast<QDialog&>(axisDialog).reject();
            });
            script.Then([&](QWidget& pick) {
                captions << CaptionsOf(pick);
                static_cast<QDialog&>(pick).reject();
            });
            QTest::mouseClick(axisButton, Qt::LeftButton);
            // Keeps the event loop running until both steps have run; if the default timeout
            // passes first, the test fails.
            QTRY_VERIFY(script.Done());
        }
        // A lower bound on the count catches a walk that finds too few captions to prove anything.
        QVERIFY(captions.size() > 40);
        // The failure message is the list of clipped captions, so a failure names every one of
        // them.
        QVERIFY2(Clipped(captions).isEmpty(), qPrintable(Clipped(captions)));
    }

    // Whatever font the system gives, the widest caption takes no more than Tahoma's 189 px at
    // 11 px, and the font is squeezed no further than that needs: a font that fits is left as is.
    void theFontIsSqueezedOnlyAsFarAsNeeded_data() { everyCaptionFits_data(); }
    void theFontIsSqueezedOnlyAsFarAsNeeded() {
        QFETCH(bool, fallback);
        ForceFallbackUiFont(fallback);
        const QString widest = Ru("Переписать установки по умолчанию");
        // The limit scales in proportion to the size: at 24 px the room is 189 / 11 * 24 ≈ 412.4
        // px.
        for (int pixelSize : {11, 24}) {
            QFont font = UiFont(pixelSize);
            const double room = 189.0 / 11.0 * pixelSize;
            QVERIFY2(QFontMetricsF(font).horizontalAdvance(widest) <= room, qPrintable(font.toString()));
            // An unstretched font is left as UiFont gave it, so there is no squeeze to bound.
            if (font.stretch() == QFont::Unstretched) continue;
            // One more percent of stretch must overflow the room, which proves the font was
            // squeezed no more than it needed.
            font.setStretch(font.stretch() + 1);
            QVERIFY2(QFontMetricsF(font).horizontalAdvance(widest) > room, qPrintable(font.toString()));
        }
    }

    // The preview of a file from other pedals (every part shown) and of one that changes
    // nothing, and the progress at its longest text.
    void fileDialogsCaptionsFit_data() { everyCaptionFits_data(); }
    void fileDialogsCaptionsFit() {
        QFETCH(bool, fallback);
        ForceFallbackUiFont(fallback);
        QApplication::setFont(UiFont(11));
        QList<TCaption> captions;
        TStructureCodec codec;
        // The other file's structures come from FactoryStructures(4321) with one bit flipped in
        // the right brake, while the same file equals the pedals. The preview is therefore seen in
        // its fullest form and in its no-change form.
        const auto pedals = FactoryStructures();
        TPedalConfig other;
        other.structures = FactoryStructures(4321);
        other.structures[siRightBrake][8] ^= 0x10;
        TPedalConfig same;
        same.structures = pedals;
        for (const TPedalConfig* file : {&other, &same}) {
            // Each preview is a stack object, so it is destroyed at the end of the loop pass in
            // which it was measured.
            TfmConfigPreview preview(codec, pedals, *file, "qzr-pedals-4321-2026-12-12.json", nullptr);
            preview.show();
            // Waiting until the window is exposed lets layouts give widgets their final sizes
            // before their room is measured.
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            captions << CaptionsOf(preview);
        }
        TfmApplyProgress progress(nullptr);
        // The progress text is set before the window is shown, so the first layout is already
        // sized for it.
        progress.ShowProgress({TApplyStage::WaitingForReboot, siRightBrake, 4, 4});
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        captions << CaptionsOf(progress);
        // At least eight captions must come from the two previews and the progress window
        // together.
        QVERIFY(captions.size() >= 8);
        QVERIFY2(Clipped(captions).isEmpty(), qPrintable(Clipped(captions)));
    }
};

QTEST_MAIN(CaptionsTest)
#include "CaptionsTest.moc"
