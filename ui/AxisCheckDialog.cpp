/*
 * Runs the axis check on a stack of three pages: intro, recording and results. Start reads the
 * pedals' structures through the applier and opens the HID input reader on the connected device.
 * It then records a rest stage followed by a sweep stage, each ended by the countdown timer.
 * Reports arrive through a notifier on the reader's descriptor. After each read the notifier is
 * switched off, and the gather timer switches it back on. When the sweep ends, both recordings are
 * analysed and each axis gets a tab with its trace, its rest histogram, its figures and the merged
 * advice. Cancel and Abandon go back to the intro page.
 */
#include "ui/AxisCheckDialog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "config/ConfigApplier.h"
#include "diagnostics/AdvicePlan.h"
#include "diagnostics/CheckReportText.h"
#include "link/PedalConnection.h"
#include "ui/AppFont.h"
#include "ui/AxisCheckPlots.h"
#include "ui/AxisLivePosition.h"
#include "ui/ConfigFileActions.h"
#include "ui/FileDialogs.h"
#include "ui/Ru.h"

namespace qzr {

namespace {

// Tick runs this often, so the countdown label and bar move in 200 ms steps, and a stage ends up
// to that long after its duration has passed.
constexpr int TickMs = 200;
// Pedals reporting a thousand times a second would wake the dialog as often: after a read the
// watch rests this long and the reports gathered meanwhile are read in one go, each stamped
// with the time it was read, so within this many milliseconds of its arrival.
constexpr int GatherMs = 5;

// SetDurations fills %1 and %2 with the rest and sweep durations in whole seconds, rounded up.
const char* const IntroText =
    "Проверка записывает оси педалей и измеряет шум в покое, выбросы (ось на один-три отчёта "
    "прыгает и возвращается — так бывает при разболтанном магните или плохом контакте) и ход, "
    "который достаёт каждая педаль. Потом она советует мёртвые зоны и степень фильтра.\n\n"
    "1. Не касайтесь педалей %1 с.\n"
    "2. Нажмите каждую педаль до упора, руль — в обе стороны, за %2 с.";

QPushButton* CreateButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(Ru(caption), parent);
    button->setObjectName(name);
    return button;
}

// Matches on pedalAxis rather than on position, so a column's place in recording.axes need not
// equal its pedal axis. Returns null when the axis was not recorded. The axis out-parameter may be
// null.
const std::vector<int64_t>* ColumnOf(const diag::TRecording& recording, size_t pedalAxis, const diag::TRecordedAxis** axis) {
    for (size_t i = 0; i < recording.axes.size(); ++i)
        if (recording.axes[i].pedalAxis == pedalAxis) {
            if (axis) *axis = &recording.axes[i];
            return &recording.values[i];
        }
    return nullptr;
}

// Returns null when the report has no check for that axis.
const diag::TAxisCheck* CheckOf(const diag::TCheckReport& report, size_t pedalAxis) {
    for (const diag::TAxisCheck& check : report.axes)
        if (check.axis.pedalAxis == pedalAxis) return &check;
    return nullptr;
}

// When the axis is missing from the recording, the segment carries only its label, and DrawSegment
// then draws the label without a trace.
TAxisTracePlot::TSegment Segment(const char* label, const diag::TRecording& recording, size_t pedalAxis) {
    TAxisTracePlot::TSegment segment;
    segment.label = Ru(label);
    const diag::TRecordedAxis* axis = nullptr;
    const std::vector<int64_t>* values = ColumnOf(recording, pedalAxis, &axis);
    if (!values) return segment;
    segment.timeMs = recording.timeMs;
    segment.values = *values;
    // Spikes are found against the axis's own range, so the marks agree with those the histogram
    // leaves out.
    segment.spikes = diag::FindSpikes(*values, axis->Range()).inSpike;
    return segment;
}

// "a.csv" -> "a-rest.csv"
QString WithSuffix(const QString& path, const char* suffix) {
    const QFileInfo info(path);
    // A path without an extension gets "csv": "a" -> "a-rest.csv". completeBaseName keeps inner
    // dots, so "a.b.csv" -> "a.b-rest.csv".
    const QString extension = info.suffix().isEmpty() ? QStringLiteral("csv") : info.suffix();
    return info.dir().filePath(info.completeBaseName() + QString::fromLatin1(suffix) + "." + extension);
}

} // namespace

TfmAxisCheck::TfmAxisCheck(const TServices& services, QWidget* parent)
    : QDialog(parent), services_(services), reader_(services.platform) {
    setObjectName("fmAxisCheck");
    setWindowTitle(Ru("Проверка осей"));
    stStages = new QStackedWidget(this);
    stStages->setObjectName("stStages");
    stStages->addWidget(CreateIntroPage());
    stStages->addWidget(CreateRecordingPage());
    stStages->addWidget(CreateResultsPage());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stStages);
    // This needs lbIntro, so it must come after CreateIntroPage. It shows the default durations in
    // the intro text.
    SetDurations(restMs_, sweepMs_);
    countdown_.setInterval(TickMs);
    connect(&countdown_, &QTimer::timeout, this, [this] { Tick(); });
    gather_.setSingleShot(true);
    // A precise timer keeps the 5 ms rest close to 5 ms instead of letting it drift to a coarse
    // timer's slack.
    gather_.setTimerType(Qt::PreciseTimer);
    connect(&gather_, &QTimer::timeout, this, [this] {
        // When the drain found the pedals gone, Abandon has already reset notifier_, so the
        // notifier must not be touched.
        if (!DrainInput()) return;
        notifier_->SetEnabled(true);
    });
    resize(760, 560);
}

// Stops both timers and drops the notifier before the members their callbacks use are destroyed.
TfmAxisCheck::~TfmAxisCheck() { CloseInput(); }

QWidget* TfmAxisCheck::CreateIntroPage() {
    auto* page = new QWidget;
    lbIntro = new QLabel(page);
    lbIntro->setObjectName("lbIntro");
    lbIntro->setWordWrap(true);
    lbIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbIntro->setFont(UiFont(14));
    lbIntro->setContentsMargins(24, 24, 24, 0);
    btnStart = CreateButton("btnStart", "Начать", page);
    btnStart->setDefault(true);
    auto* close = CreateButton("btnIntroClose", "Закрыть", page);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lbIntro, 1);
    layout->addLayout(buttons);
    connect(btnStart, &QPushButton::clicked, this, [this] { Start(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget* TfmAxisCheck::CreateRecordingPage() {
    auto* page = new QWidget;
    lbInstruction = new QLabel(page);
    lbInstruction->setObjectName("lbInstruction");
    lbInstruction->setAlignment(Qt::AlignCenter);
    lbInstruction->setFont(UiFont(24, true));
    lbInstruction->setWordWrap(true);
    lbCountdown = new QLabel(page);
    lbCountdown->setObjectName("lbCountdown");
    lbCountdown->setAlignment(Qt::AlignCenter);
    lbCountdown->setFont(UiFont(16));
    pbCountdown = new QProgressBar(page);
    pbCountdown->setObjectName("pbCountdown");
    pbCountdown->setTextVisible(false);
    btnCancel = CreateButton("btnCancel", "Отмена", page);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(2);
    layout->addWidget(lbInstruction);
    layout->addSpacing(12);
    layout->addWidget(lbCountdown);
    layout->addWidget(pbCountdown);
    layout->addStretch(3);
    layout->addLayout(buttons);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Cancel drops the stage in progress. A later Start records both stages again from the
        // beginning.
        CloseInput();
        stage_ = TStage::Intro;
        stStages->setCurrentIndex(0);
    });
    return page;
}

QWidget* TfmAxisCheck::CreateResultsPage() {
    auto* page = new QWidget;
    lbSummary = new QLabel(page);
    lbSummary->setObjectName("lbSummary");
    lbSummary->setWordWrap(true);
    lbSummary->setFont(UiFont(13, true));
    tabAxes = new QTabWidget(page);
    tabAxes->setObjectName("tabAxes");
    btnSaveRecording = CreateButton("btnSaveRecording", "Сохранить запись…", page);
    btnApplyAdvice = CreateButton("btnApplyAdvice", "Применить совет…", page);
    btnRepeat = CreateButton("btnRepeat", "Повторить", page);
    btnClose = CreateButton("btnClose", "Закрыть", page);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveRecording);
    buttons->addWidget(btnApplyAdvice);
    buttons->addStretch();
    buttons->addWidget(btnRepeat);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lbSummary);
    layout->addWidget(tabAxes, 1);
    layout->addLayout(buttons);
    connect(btnSaveRecording, &QPushButton::clicked, this, [this] { SaveRecordings(); });
    connect(btnApplyAdvice, &QPushButton::clicked, this, [this] { ApplyAdvice(); });
    connect(btnRepeat, &QPushButton::clicked, this, [this] { Start(); });
    // Closing from the results page accepts the dialog, while closing from the intro page rejects
    // it.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    return page;
}

void TfmAxisCheck::SetDurations(int restMs, int sweepMs) {
    restMs_ = restMs;
    sweepMs_ = sweepMs;
    // Rounds up to whole seconds: 10000 ms shows 10 and 2500 ms shows 3.
    lbIntro->setText(Ru(IntroText).arg((restMs_ + 999) / 1000).arg((sweepMs_ + 999) / 1000));
}

// Outside the Rest stage this gives the sweep duration. The countdown only calls it during Rest
// and Sweep.
int TfmAxisCheck::StageDurationMs() const { return stage_ == TStage::Rest ? restMs_ : sweepMs_; }

void TfmAxisCheck::Start() {
    std::string error;
    // pedals_ is read here because the configured usages, the dead zones shown on the plot and the
    // proposed file name all depend on it. On failure the message is shown and the intro page
    // stays.
    if (!services_.applier.ReadAll(pedals_, error)) {
        services_.messages.ShowMessage(error);
        return;
    }
    if (!OpenInput()) return;
    StartStage(TStage::Rest);
}

bool TfmAxisCheck::OpenInput() {
    // Closing first means a repeated run never leaves an earlier notifier or descriptor open.
    CloseInput();
    THidDevice* device = services_.connection.Device();
    // Fails when there is no device, when the reader cannot open it, or when the reader has no
    // waitable descriptor.
    if (!device || !reader_.Open(device->PnPInfo().DevicePath) || reader_.Fd() == NoWaitable) {
        reader_.Close();
        services_.messages.ShowMessage("Педали не дают читать положение осей: проверка невозможна.");
        return false;
    }
    // This first Start only checks that at least one configured usage appears among the report's
    // axes. StartStage starts the recorder again for each stage.
    if (!recorder_.Start(reader_.Axes(), diag::ConfiguredUsages(services_.applier.Codec(), pedals_))) {
        reader_.Close();
        services_.messages.ShowMessage("Ни одна ось из настроек педалей не найдена среди значений их отчётов.");
        return false;
    }
    // Each report the reader takes is stamped with clock_'s elapsed time at the moment it is read.
    reader_.OnReportTaken = [this] { recorder_.TakeReport(reader_.Axes(), clock_.elapsed()); };
    // clock_ starts once for a whole run, so the sweep's times continue from the rest's.
    // DrawSegment measures each segment from its own first time.
    clock_.start();
    // When the descriptor becomes readable, pending reports are drained. The notifier is then
    // switched off and the gather timer restarts it after GatherMs, so reports that arrive
    // meanwhile are read together.
    notifier_ = std::make_unique<TWaitableNotifier>(reader_.Fd(), [this] {
        if (!DrainInput()) return;
        notifier_->SetEnabled(false);
        gather_.start(GatherMs);
    });
    return true;
}

bool TfmAxisCheck::DrainInput() {
    // When the reader reports the device as gone, Abandon closes the input. Callers must therefore
    // stop using notifier_ after a false result.
    if (!reader_.Drain().gone) return true;
    Abandon("Педали отключились: проверка прервана.");
    return false;
}

void TfmAxisCheck::CloseInput() {
    // Timers go first and the notifier is reset before the reader closes its descriptor. Clearing
    // OnReportTaken stops the reader from feeding the recorder afterwards.
    countdown_.stop();
    gather_.stop();
    notifier_.reset();
    reader_.OnReportTaken = nullptr;
    reader_.Close();
}

void TfmAxisCheck::StartStage(TStage stage) {
    stage_ = stage;
    // The recorder restarts so that each stage's recording holds only its own rows.
    recorder_.Start(reader_.Axes(), diag::ConfiguredUsages(services_.applier.Codec(), pedals_));
    const diag::TCheckMode mode = stage == TStage::Rest ? diag::TCheckMode::Rest : diag::TCheckMode::Sweep;
    lbInstruction->setText(Ru(diag::StageInstruction(mode)));
    pbCountdown->setRange(0, StageDurationMs());
    stStages->setCurrentIndex(1);
    stageClock_.start();
    // An immediate Tick shows the full countdown without waiting for the timer's first 200 ms.
    Tick();
    countdown_.start();
}

void TfmAxisCheck::Tick() {
    const qint64 elapsed = stageClock_.elapsed();
    // The time left is rounded up to seconds: 10100 ms elapsed of 15000 leaves 4900, shown as "5
    // с". The bar is clamped at the stage duration.
    const qint64 left = std::max<qint64>(0, StageDurationMs() - elapsed);
    lbCountdown->setText(Ru("Осталось %1 с").arg((left + 999) / 1000));
    pbCountdown->setValue(int(std::min<qint64>(elapsed, StageDurationMs())));
    // FinishStage may start the next stage, which restarts stageClock_ and the countdown.
    if (left == 0) FinishStage();
}

void TfmAxisCheck::FinishStage() {
    // A last drain collects the reports that arrived since the previous read. It is skipped when
    // the reader is already closed.
    if (reader_.IsOpen()) reader_.Drain();
    // A stage with no rows is taken as the pedals sending nothing, and the whole run is abandoned.
    if (recorder_.Rows() == 0) {
        Abandon("Педали не прислали ни одного отчёта: проверка прервана.");
        return;
    }
    // After the rest stage the input stays open for the sweep. Only after the sweep is the input
    // closed and both recordings analysed.
    if (stage_ == TStage::Rest) {
        rest_ = recorder_.Recording();
        StartStage(TStage::Sweep);
        return;
    }
    sweep_ = recorder_.Recording();
    CloseInput();
    restReport_ = diag::AnalyseRecording(rest_, diag::TCheckMode::Rest);
    sweepReport_ = diag::AnalyseRecording(sweep_, diag::TCheckMode::Sweep);
    ShowResults();
}

void TfmAxisCheck::Abandon(const std::string& why) {
    CloseInput();
    stage_ = TStage::Intro;
    stStages->setCurrentIndex(0);
    services_.messages.ShowMessage(why);
}

void TfmAxisCheck::ShowResults() {
    stage_ = TStage::Results;
    // removeTab does not delete the page widget, so each page is deleted here to avoid piling up
    // tabs across repeated runs.
    while (tabAxes->count() > 0) {
        QWidget* tab = tabAxes->widget(0);
        tabAxes->removeTab(0);
        delete tab;
    }
    // One tab is made for each axis in the rest report. An axis checked only in the sweep gets no
    // tab.
    for (const diag::TAxisCheck& check : restReport_.axes)
        tabAxes->addTab(CreateAxisTab(check.axis.pedalAxis), Ru(diag::AxisCaption(check.axis.pedalAxis)));
    QStringList found;
    // Every failed check from both reports goes into the summary, rest first, each labelled with
    // its axis and stage.
    for (const diag::TCheckReport* report : {&restReport_, &sweepReport_})
        for (const diag::TAxisCheck& check : report->axes)
            if (!check.Ok())
                found << Ru(diag::AxisCaption(check.axis.pedalAxis)) + " (" +
                             Ru(report == &restReport_ ? "в покое" : "полный ход") + "): " + Ru(diag::VerdictLine(check));
    lbSummary->setText(found.isEmpty() ? Ru("Все оси в порядке.") : Ru("Найдено: ") + found.join("; ") + ".");
    stStages->setCurrentIndex(2);
}

QWidget* TfmAxisCheck::CreateAxisTab(size_t pedalAxis) {
    auto* tab = new QWidget;
    // Tabs come only from restReport_, so rest is present. sweep may be null, and every use below
    // checks it.
    const diag::TAxisCheck* rest = CheckOf(restReport_, pedalAxis);
    const diag::TAxisCheck* sweep = CheckOf(sweepReport_, pedalAxis);

    auto* plot = new TAxisTracePlot(tab);
    plot->setObjectName("pltTrace");
    const std::vector<TFieldValue> fields =
        services_.applier.Codec().Decode(siRudder + pedalAxis, pedals_[siRudder + pedalAxis]);
    plot->SetAxis(rest->axis.logicalMin, rest->axis.logicalMax,
                  DeadZoneStretches(pedalAxis == diag::paRudder, FieldInteger(fields, "DeadZoneLow") / 10.0,
                                    FieldInteger(fields, "DeadZoneHigh") / 10.0));
    plot->SetSegments({Segment("Покой", rest_, pedalAxis), Segment("Полный ход", sweep_, pedalAxis)});

    auto* histogram = new TValueHistogram(tab);
    histogram->setObjectName("pltHistogram");
    const diag::TRecordedAxis* axis = nullptr;
    const std::vector<int64_t>& values = *ColumnOf(rest_, pedalAxis, &axis);
    // The histogram leaves out spike rows, so a few outliers do not stretch its value range.
    const std::vector<bool> spikes = diag::FindSpikes(values, axis->Range()).inSpike;
    std::vector<int64_t> kept;
    for (size_t i = 0; i < values.size(); ++i)
        if (!spikes[i]) kept.push_back(values[i]);
    histogram->SetValues(kept);

    auto* figures = new QTreeWidget(tab);
    figures->setObjectName("tvFigures");
    figures->setHeaderLabels({Ru(""), Ru("В покое"), Ru("Полный ход")});
    figures->setRootIsDecorated(false);
    figures->setSelectionMode(QAbstractItemView::NoSelection);
    figures->setFocusPolicy(Qt::NoFocus);
    figures->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* verdict = new QTreeWidgetItem(figures, {Ru("Вывод"), Ru(diag::VerdictLine(*rest)),
                                                  sweep ? Ru(diag::VerdictLine(*sweep)) : QString()});
    QFont bold = verdict->font(0);
    bold.setBold(true);
    for (int column = 0; column < 3; ++column) verdict->setFont(column, bold);
    const auto restRows = diag::FigureRows(rest->figures);
    // Without a sweep check the sweep column stays empty. The rows are paired by index, so a rest
    // row beyond the sweep rows gets an empty cell.
    const auto sweepRows = sweep ? diag::FigureRows(sweep->figures) : decltype(restRows){};
    for (size_t i = 0; i < restRows.size(); ++i)
        new QTreeWidgetItem(figures, {Ru(restRows[i].first), Ru(restRows[i].second),
                                      i < sweepRows.size() ? Ru(sweepRows[i].second) : QString()});

    // The merged advice takes, for each of the two dead zones and the filter, the larger value
    // over rest and sweep. Reasons are kept once each, in the order first seen.
    diag::TAxisAdvice advice = rest->advice;
    std::vector<std::string> reasons;
    std::set<std::string> seen;
    for (const diag::TAxisCheck* check : {rest, sweep}) {
        if (!check) continue;
        advice.deadZoneLow = std::max(advice.deadZoneLow, check->advice.deadZoneLow);
        advice.deadZoneHigh = std::max(advice.deadZoneHigh, check->advice.deadZoneHigh);
        advice.filter = std::max(advice.filter, check->advice.filter);
        for (const std::string& reason : check->advice.reasons)
            if (reason != diag::AxisOkReason && reason != diag::MeasuredBehindOwnSettings && seen.insert(reason).second)
                reasons.push_back(reason);
    }
    // The "ok" reason appears only when no other reason was given. The note about measuring behind
    // the pedals' own settings always comes last, and only once.
    if (reasons.empty()) reasons.push_back(diag::AxisOkReason);
    reasons.push_back(diag::MeasuredBehindOwnSettings);
    QString adviceText = Ru("Совет: ") + Ru(diag::AdviceLine(advice)) + ".";
    for (const std::string& reason : reasons) adviceText += "\n• " + Ru(reason);
    auto* adviceLabel = new QLabel(adviceText, tab);
    adviceLabel->setObjectName("lbAdvice");
    adviceLabel->setWordWrap(true);
    adviceLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    adviceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* pictures = new QHBoxLayout;
    pictures->addWidget(plot, 3);
    pictures->addWidget(histogram, 1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(figures, 1);
    lower->addWidget(adviceLabel, 1);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(pictures, 1);
    layout->addLayout(lower, 1);
    return tab;
}

TAxisTracePlot* TfmAxisCheck::Plot(int tab) const {
    // Looks up the part by its object name. An index with no tab gives null.
    return tabAxes->widget(tab) ? tabAxes->widget(tab)->findChild<TAxisTracePlot*>("pltTrace") : nullptr;
}

TValueHistogram* TfmAxisCheck::Histogram(int tab) const {
    return tabAxes->widget(tab) ? tabAxes->widget(tab)->findChild<TValueHistogram*>("pltHistogram") : nullptr;
}

QTreeWidget* TfmAxisCheck::Figures(int tab) const {
    return tabAxes->widget(tab) ? tabAxes->widget(tab)->findChild<QTreeWidget*>("tvFigures") : nullptr;
}

void TfmAxisCheck::SaveRecordings() {
    const QString path = services_.dialogs.SaveRecordingName(
        this, ProposedRecordingFileName(UnitIdentityOf(pedals_[siGlobal]).UID_SerN, QDate::currentDate()));
    if (path.isEmpty()) return;
    const QString restPath = WithSuffix(path, "-rest");
    const QString sweepPath = WithSuffix(path, "-sweep");
    try {
        // encodeName gives the path in the file system's local encoding as a byte string. If the
        // sweep file fails after the rest file was written, the rest file stays on disk.
        diag::SaveRecording(QFile::encodeName(restPath).toStdString(), rest_);
        diag::SaveRecording(QFile::encodeName(sweepPath).toStdString(), sweep_);
    } catch (const diag::ERecordingError& e) {
        services_.messages.ShowMessage(std::string("Запись осей не сохранена.\n") + e.what());
        return;
    }
    services_.messages.ShowMessage("Записи осей сохранены: в покое — «" + QFileInfo(restPath).fileName().toStdString() +
                                   "», полный ход — «" + QFileInfo(sweepPath).fileName().toStdString() + "».");
}

void TfmAxisCheck::ApplyAdvice() {
    const std::vector<const diag::TCheckReport*> reports{&restReport_, &sweepReport_};
    // PreviewAndApply supplies the codec and the current structures. AdvicePlan builds the plan
    // from both reports. The last text is the message for when the pedals already hold at least
    // the advice.
    services_.actions.PreviewAndApply(
        [&reports](TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals) {
            return diag::AdvicePlan(codec, pedals, reports);
        },
        Ru("Совет проверки осей"),
        Ru("Совет проверки осей: поля, которые он поднимает до совета. Ни одно поле не уменьшается; "
           "где педали уже хранят не меньше, всё остаётся как есть."),
        "Педали уже хранят не меньше, чем советует проверка осей. Ничего не записано.");
}

} // namespace qzr
