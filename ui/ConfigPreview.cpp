/*
 * Shows what writing a configuration to the pedals would change and what would stay, and lets the
 * user write or cancel. One constructor takes a file with a codec and plans itself, planning again
 * whenever the unit-words box is toggled; the other takes a ready plan and never replans. Both
 * fill a tree of changes grouped per structure and a tree of kept values, show the "nothing
 * changes" label instead of the changes tree when the plan changes nothing, and enable Write only
 * when it does. After ShowModal the caller takes Plan().
 */
#include "ui/ConfigPreview.h"
#include "ui/Ru.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/ChangeRows.h"
#include "records/Rubr.h"

namespace qzr {

namespace {

// Every column after the first is sized to its contents and the first stretches; no selection and
// no focus leave the trees for display only.
QTreeWidget* CreateTree(const char* name, const QStringList& titles, QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderLabels(titles);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    tree->setFocusPolicy(Qt::NoFocus);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < titles.size(); ++column)
        tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    return tree;
}

// Without a parent the heading is a top-level item; it is bold and spans all columns.
QTreeWidgetItem* AddHeading(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text) {
    auto* item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree, {text});
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    item->setFirstColumnSpanned(true);
    return item;
}

// "11.12.2026 22:05", in the local time, from the file's "2026-12-11T19:05:00Z".
QString SavedAtText(const std::string& savedAt) {
    // Anything Qt::ISODate can't parse gives the "when is not stated" text.
    const QDateTime time = QDateTime::fromString(Ru(savedAt), Qt::ISODate);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : Ru("когда — не указано");
}

// "Файл «pedals.json», сохранён 11.12.2026 22:05 с педалей с серийным номером 1234."
QString SourceText(const QString& fileName, const TPedalConfig& file, const TUnitIdentity& pedals, bool sameUnit) {
    // The two-string arg fills %1 and %2, and the numeric arg then fills %3 with the file's
    // serial.
    QString text = Ru("Файл «%1», сохранён %2 с педалей с серийным номером %3.")
                       .arg(fileName, SavedAtText(file.savedAt))
                       .arg(file.Unit().UID_SerN);
    // Only for a different unit is a second line added, naming the serial of the pedals that are
    // connected.
    if (!sameUnit)
        text += Ru("\nПодключены другие педали, с серийным номером %1: их личность и собственные слова "
                   "(KD_High, KdLow, Bias) остаются их.")
                    .arg(pedals.UID_SerN);
    return text;
}

} // namespace

// Replan runs before Show because Show and the source text read plan_.sameUnit.
TfmConfigPreview::TfmConfigPreview(TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals,
                                   const TPedalConfig& file, const QString& fileName, QWidget* parent)
    : QDialog(parent), codec_(&codec), pedals_(pedals), file_(file) {
    setWindowTitle(Ru("Загрузка настроек из файла"));
    CreateControls();
    // Toggling the unit-words box plans again from the same pedals and file.
    connect(cbTakeUnitWords, &QCheckBox::toggled, this, [this] { Replan(); });
    Replan();
    Show(SourceText(fileName, file_, UnitIdentityOf(pedals_[siGlobal]), plan_.sameUnit));
}

// No codec is taken: the plan is shown as given, with the trees filled directly rather than
// through Replan.
TfmConfigPreview::TfmConfigPreview(const TApplyPlan& plan, const QString& title, const QString& source,
                                   QWidget* parent)
    : QDialog(parent), plan_(plan) {
    setWindowTitle(title);
    CreateControls();
    // pedals_ takes the plan's current bytes for each structure.
    for (size_t i = 0; i < StructureCount; ++i) pedals_[i] = plan_.structures[i].current;
    FillChanges();
    FillKept();
    lbNothing->setVisible(!plan_.Changes());
    tvChanges->setVisible(plan_.Changes());
    btnApply->setEnabled(plan_.Changes());
    Show(source);
}

// Shared by both constructors; the layout and button connections are the same for either.
void TfmConfigPreview::CreateControls() {
    setObjectName("fmConfigPreview");
    resize(620, 460);

    lbSource = new QLabel(this);
    lbSource->setObjectName("lbSource");
    lbSource->setWordWrap(true);
    lbSource->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    tvChanges = CreateTree("tvChanges", {Ru("Что меняется"), Ru("Сейчас"), Ru("Будет")}, this);
    lbNothing = new QLabel(Ru("Изменений нет: педали уже хранят эти настройки."), this);
    lbNothing->setObjectName("lbNothing");
    lbNothing->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    tvKept = CreateTree("tvKept", {Ru("Остаётся как есть"), Ru("У педалей"), Ru("В файле"), Ru("Почему")}, this);
    cbTakeUnitWords = new QCheckBox(Ru("Взять из файла и собственные слова педалей (KD_High, KdLow, Bias)"), this);
    cbTakeUnitWords->setObjectName("cbTakeUnitWords");
    btnApply = new QPushButton(Ru("Записать"), this);
    btnApply->setObjectName("btnApply");
    btnCancel = new QPushButton(Ru("Отмена"), this);
    btnCancel->setObjectName("btnCancel");
    // Cancel is the default button, so Enter writes nothing.
    btnCancel->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbSource);
    // Stretch 3 against 1 for the kept tree: 200 extra pixels of height give the changes tree 150
    // and the kept tree 50.
    layout->addWidget(tvChanges, 3);
    layout->addWidget(lbNothing);
    layout->addWidget(tvKept, 1);
    layout->addWidget(cbTakeUnitWords);
    layout->addLayout(buttons);

    connect(btnApply, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfmConfigPreview::Show(const QString& source) {
    lbSource->setText(source);
    // The box shows only when a codec allows replanning and the file comes from another unit.
    cbTakeUnitWords->setVisible(codec_ && !plan_.sameUnit);
    // Its final size before it is shown, so that it opens centred over its parent.
    resize(size().expandedTo(minimumSizeHint()));
}

// Only takeUnitWords is set from the box; other options keep their defaults.
TApplyOptions TfmConfigPreview::Options() const {
    TApplyOptions options;
    options.takeUnitWords = cbTakeUnitWords->isChecked();
    return options;
}

// "Отмена" has the focus, so Enter writes nothing.
int TfmConfigPreview::ShowModal() {
    btnCancel->setFocus();
    // Any result other than mrOk is reported as mrCancel.
    return exec() == mrOk ? mrOk : mrCancel;
}

void TfmConfigPreview::Replan() {
    // A dialog made from a ready plan has nothing to plan from, so it keeps that plan.
    if (!codec_) return;
    plan_ = PlanApply(*codec_, pedals_, file_, Options());
    FillChanges();
    FillKept();
    lbNothing->setVisible(!plan_.Changes());
    tvChanges->setVisible(plan_.Changes());
    btnApply->setEnabled(plan_.Changes());
}

// Structures without changes get no heading.
void TfmConfigPreview::FillChanges() {
    tvChanges->clear();
    for (size_t i = 0; i < StructureCount; ++i) {
        const TStructurePlan& structure = plan_.structures[i];
        if (!structure.Changes()) continue;
        QTreeWidgetItem* heading = AddHeading(tvChanges, nullptr, Ru(StructureKinds()[i].caption));
        QTreeWidgetItem* group = nullptr;
        std::string groupName;
        // Consecutive rows with the same non-empty group share one group item, and a row with no
        // group goes under the heading and ends the group: groups A, A, none, A give A with two
        // rows, one plain row, then a new A with one.
        for (const TChangeRow& row : ChangeRows(i, structure.changes)) {
            if (row.group.empty()) {
                group = nullptr;
            } else if (!group || row.group != groupName) {
                group = new QTreeWidgetItem(heading, {Ru(row.group)});
                group->setFirstColumnSpanned(true);
                groupName = row.group;
            }
            new QTreeWidgetItem(group ? group : heading, {Ru(row.caption), Ru(row.oldText), Ru(row.newText)});
        }
    }
    tvChanges->setIndentation(14);
    tvChanges->expandAll();
}

// Each structure with kept rows gets a heading, and the whole tree is hidden when there are none.
void TfmConfigPreview::FillKept() {
    tvKept->clear();
    for (size_t i = 0; i < StructureCount; ++i) {
        const std::vector<TKeptRow> rows = KeptRows(plan_.structures[i]);
        if (rows.empty()) continue;
        QTreeWidgetItem* heading = AddHeading(tvKept, nullptr, Ru(StructureKinds()[i].caption));
        for (const TKeptRow& row : rows)
            new QTreeWidgetItem(heading, {Ru(row.caption), Ru(row.pedalsText), Ru(row.fileText), Ru(row.reason)});
    }
    tvKept->setIndentation(14);
    tvKept->expandAll();
    tvKept->setVisible(tvKept->topLevelItemCount() > 0);
}

} // namespace qzr
