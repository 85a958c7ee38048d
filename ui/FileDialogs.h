#pragma once
// The desktop's file dialog behind an interface, so tests can script the chosen path.
#include <QDate>
#include <QString>

class QWidget;

namespace qzr {

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // The chosen path, or empty when the user cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& proposedName) = 0;
    virtual QString OpenFileName(QWidget* parent) = 0;
    // Where to save an axis recording (CSV); as SaveFileName unless a dialog knows better.
    virtual QString SaveRecordingName(QWidget* parent, const QString& proposedName) {
        return SaveFileName(parent, proposedName);
    }
};

// QFileDialog, filtered to "*.json", starting in the home folder: the program remembers no folder.
class TQtFileDialogs : public IFileDialogs {
public:
    QString SaveFileName(QWidget* parent, const QString& proposedName) override;
    QString OpenFileName(QWidget* parent) override;
    QString SaveRecordingName(QWidget* parent, const QString& proposedName) override;
};

// "qzr-pedals-1234-2026-12-12.json"
QString ProposedConfigFileName(uint16_t serialNumber, const QDate& date);
// "qzr-axes-1234-2026-12-12.csv"
QString ProposedRecordingFileName(uint16_t serialNumber, const QDate& date);

} // namespace qzr
