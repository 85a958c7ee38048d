/*
 * Lists the given backups in a tree, one row per backup in the order received, with each row's
 * index into that vector stored under IndexRole. Rows that CanRestore rejects for the connected
 * unit are shown disabled with the reason and can't be chosen. The current row drives the Preview
 * button, and after ShowModal the caller reads Chosen to find the backup.
 */
#include "ui/BackupList.h"
#include "ui/Ru.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "backup/BackupRestore.h"
#include "records/Rubr.h"

namespace qzr {

namespace {

// Chosen maps a row back to its entry in the backups vector through this role.
constexpr int IndexRole = Qt::UserRole;

// Zero changed fields gives the "nothing differs" text; otherwise the count, e.g. 3 gives "3".
QString DifferenceText(size_t fields) {
    if (fields == 0) return Ru("нет: педали хранят то же");
    return QString::number(fields);
}

} // namespace

TfmBackupList::TfmBackupList(TStructureCodec& codec, const std::vector<TBackup>& backups,
                             const std::array<TStructureBytes, StructureCount>& pedals, const std::string& folder,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName("fmBackupList");
    setWindowTitle(Ru("Прежние настройки педалей"));
    resize(620, 340);

    // The serial comes from the global structure of the pedals just read.
    const uint16_t serial = UnitIdentityOf(pedals[siGlobal]).UID_SerN;
    lbBackups = new QLabel(this);
    lbBackups->setObjectName("lbBackups");
    lbBackups->setWordWrap(true);
    lbBackups->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The first sentence depends on whether the list is empty; the folder is converted from the
    // local 8-bit encoding.
    lbBackups->setText(
        (backups.empty() ? Ru("Резервных копий педалей с серийным номером %1 пока нет.")
                         : Ru("Резервные копии педалей с серийным номером %1, новые первыми. Выберите, "
                              "что вернуть: перед записью будет показано, что изменится."))
            .arg(serial) +
        Ru("\nПрограмма сохраняет прежние настройки перед каждой записью в педали, в папку\n%1")
            .arg(QString::fromLocal8Bit(folder)));

    tvBackups = new QTreeWidget(this);
    tvBackups->setObjectName("tvBackups");
    tvBackups->setHeaderLabels({Ru("Время"), Ru("Перед чем сохранена"), Ru("Отличий от педалей")});
    tvBackups->setRootIsDecorated(false);
    tvBackups->setAllColumnsShowFocus(true);
    tvBackups->header()->setStretchLastSection(true);
    tvBackups->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tvBackups->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The connections and the initial selection below come after the buttons exist, since
    // UpdatePreviewButton uses them.
    Fill(codec, backups, pedals);

    btnPreview = new QPushButton(Ru("Просмотреть…"), this);
    btnPreview->setObjectName("btnPreview");
    btnClose = new QPushButton(Ru("Закрыть"), this);
    btnClose->setObjectName("btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbBackups);
    layout->addWidget(tvBackups, 1);
    layout->addLayout(buttons);

    connect(btnPreview, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(tvBackups, &QTreeWidget::currentItemChanged, this, [this] { UpdatePreviewButton(); });
    connect(tvBackups, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (btnPreview->isEnabled()) done(mrOk);
    });
    // Selects the first enabled row: if the newest backup is unrestorable and the second is
    // restorable, the second becomes current. With none enabled nothing is current and Preview
    // stays off.
    for (int i = 0; i < tvBackups->topLevelItemCount(); ++i)
        if (tvBackups->topLevelItem(i)->flags() & Qt::ItemIsEnabled) {
            tvBackups->setCurrentItem(tvBackups->topLevelItem(i));
            break;
        }
    UpdatePreviewButton();
    // Grows the dialog to at least its minimum size hint once the contents are known.
    resize(size().expandedTo(minimumSizeHint()));
}

void TfmBackupList::Fill(TStructureCodec& codec, const std::vector<TBackup>& backups,
                         const std::array<TStructureBytes, StructureCount>& pedals) {
    const TUnitIdentity unit = UnitIdentityOf(pedals[siGlobal]);
    for (size_t i = 0; i < backups.size(); ++i) {
        const TBackup& backup = backups[i];
        std::string why;
        // why is filled only when CanRestore refuses and then serves as the difference text and
        // tooltip.
        const bool restorable = CanRestore(backup, unit, why);
        const QString reason = backup.usable ? Ru(ReasonCaption(backup.content.reason)) : Ru("непригодна");
        // Restorable rows show how many fields the restore plan would change; usable but refused
        // rows show CanRestore's reason; unusable ones show backup.problem.
        const QString difference =
            restorable       ? DifferenceText(ChangedFieldCount(RestorePlan(codec, backup, pedals)))
            : backup.usable ? Ru(why)
                            : Ru(backup.problem);
        auto* item = new QTreeWidgetItem(tvBackups, {Ru(LocalTimeText(backup.savedAt)), reason, difference});
        item->setData(0, IndexRole, int(i));
        item->setToolTip(2, restorable ? Ru(backup.path) : Ru(why));
        // Clearing both flags greys the row and stops it being selected; Chosen also checks the
        // enabled flag.
        if (!restorable) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
}

// With a row chosen, Preview is enabled and the default button; otherwise Close is the default, so
// Enter closes.
void TfmBackupList::UpdatePreviewButton() {
    btnPreview->setEnabled(Chosen() >= 0);
    btnPreview->setDefault(Chosen() >= 0);
    btnClose->setDefault(Chosen() < 0);
}

int TfmBackupList::ShowModal() {
    // Reports mrOk only when both the dialog ended with mrOk and a row is chosen, so callers can
    // index with Chosen after mrOk.
    return exec() == mrOk && Chosen() >= 0 ? mrOk : mrCancel;
}

int TfmBackupList::Chosen() const {
    const QTreeWidgetItem* item = tvBackups->currentItem();
    if (!item || !(item->flags() & Qt::ItemIsEnabled)) return -1;
    return item->data(0, IndexRole).toInt();
}

} // namespace qzr
