/*
 * Implements the desktop file dialogs and the proposed file names. Each dialog starts in the home
 * folder, filtered to JSON for pedal settings or CSV for axis recordings, and returns the chosen
 * path or an empty string.
 */
#include "ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>

namespace qzr {

namespace {

QString Filter() { return QString::fromUtf8("Настройки педалей (*.json)"); }

} // namespace

QString TQtFileDialogs::SaveFileName(QWidget* parent, const QString& proposedName) {
    // The proposed name is joined to the home folder, so the dialog opens there with that name
    // already filled in.
    return QFileDialog::getSaveFileName(parent, QString::fromUtf8("Сохранить настройки педалей"),
                                                QDir::home().filePath(proposedName), Filter());
}

QString TQtFileDialogs::OpenFileName(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString::fromUtf8("Загрузить настройки педалей"), QDir::homePath(),
                                        Filter());
}

QString TQtFileDialogs::SaveRecordingName(QWidget* parent, const QString& proposedName) {
    return QFileDialog::getSaveFileName(parent, QString::fromUtf8("Сохранить запись осей"),
                                        QDir::home().filePath(proposedName),
                                        QString::fromUtf8("Запись осей (*.csv)"));
}

// The serial is printed in decimal with no padding, so serial 7 gives a name starting
// "qzr-axes-7-".
QString ProposedRecordingFileName(uint16_t serialNumber, const QDate& date) {
    return QStringLiteral("qzr-axes-%1-%2.csv").arg(serialNumber).arg(date.toString(Qt::ISODate));
}

QString ProposedConfigFileName(uint16_t serialNumber, const QDate& date) {
    return QStringLiteral("qzr-pedals-%1-%2.json").arg(serialNumber).arg(date.toString(Qt::ISODate));
}

} // namespace qzr
