#include "ui/AppFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace qzr {

namespace {

const QString TahomaFamily = QStringLiteral("Tahoma");

QString FindTahoma() {
    if (QFontDatabase::families().contains(TahomaFamily, Qt::CaseInsensitive)) return TahomaFamily;
    const QString wineFonts = QStringLiteral("/usr/share/wine/fonts/");
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"})
        QFontDatabase::addApplicationFont(wineFonts + QLatin1String(file));
    if (QFontDatabase::families().contains(TahomaFamily, Qt::CaseInsensitive)) return TahomaFamily;
    return {};
}

bool fallbackForced = false;

// Tahoma when it is to be had, "" otherwise; looked for once.
const QString& FontFamily() {
    static const QString family = FindTahoma();
    static const QString none;
    return fallbackForced ? none : family;
}

// The windows' fixed sizes were laid out for Tahoma, which is narrow. Whatever font is set in
// its place (a sans where Tahoma is missing, or a Tahoma whose hinted glyphs come out wider, as
// wine's does through GDI) is squeezed (a horizontal stretch, same height) until this caption,
// the widest of them, takes no more room than it takes in Tahoma's own metrics: 189 px at
// 11 px, i.e. 17.18 px per pixel of height. A font that is narrow enough is left as it is.
const char* const ReferenceCaption = "Переписать установки по умолчанию";
constexpr double TahomaReferenceWidthPerPixel = 189.0 / 11.0;

int StretchLikeTahoma(QFont font) {
    const QString caption = QString::fromUtf8(ReferenceCaption);
    const double room = TahomaReferenceWidthPerPixel * font.pixelSize();
    int stretch = QFont::Unstretched;
    for (; stretch > QFont::UltraCondensed; --stretch) {
        font.setStretch(stretch);
        if (QFontMetricsF(font).horizontalAdvance(caption) <= room) break;
    }
    return stretch;
}

QFont BaseFont(const QString& family, int pixelSize) {
    QFont font;
    if (family.isEmpty()) {
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
        font.setStyleHint(QFont::SansSerif);
    } else {
        font.setFamily(family);
    }
    font.setPixelSize(pixelSize);
    return font;
}

// Measuring costs a few layouts, so the stretch is found once per font and pixel size.
int StretchFor(const QString& family, int pixelSize) {
    static QHash<QString, int> stretches;
    const QString key = family + QLatin1Char('/') + QString::number(pixelSize);
    auto it = stretches.find(key);
    if (it == stretches.end()) it = stretches.insert(key, StretchLikeTahoma(BaseFont(family, pixelSize)));
    return *it;
}

} // namespace

void ForceFallbackUiFont(bool force) { fallbackForced = force; }

QFont UiFont(int pixelSize, bool bold) {
    const QString& family = FontFamily();
    QFont font = BaseFont(family, pixelSize);
    font.setStretch(StretchFor(family, pixelSize));
    font.setBold(bold);
    return font;
}

void ApplyUiFont(QApplication& application) {
    application.setFont(UiFont(11));
}

// Built in where the program carries them (the static Windows build), else the system's.
void LoadRussianTranslation(QApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_ru"), QStringLiteral(":/translations")) ||
        translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace qzr
