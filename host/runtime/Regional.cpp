/*
 * Loads the regional settings, keeps one process-wide copy and checks that they can be used.
 * Values come from the settings file, with the system locale filling in for absent keys, and are
 * read on first use or on an explicit reload. Loading accepts questionable values as they are;
 * only checkFormatSettings rejects them, so a host calls it before formatting anything. The file's
 * location is worked out from the environment on each call, so a changed folder takes effect only
 * after a reload.
 */
#include "Regional.h"

#include "CodePage.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "NumberFormat.h"

#include <QDir>
#include <QLocale>
#include <memory>

namespace rt {

namespace {

// Qt's date pattern ("dd/MM/yyyy", "M/d/yy") to our mask language.
QString maskFromQtPattern(const QString& pattern) {
    QString out;
    for (QChar c : pattern) {
        if (c == QLatin1Char('M')) out += QLatin1Char('m');
        else out += c.toLower();
    }
    return out;
}

// "yyyy-mm-dd" gives '-'. Letters and quote marks are skipped, and a mask with no other character
// falls back to '/'.
QChar firstSeparator(const QString& mask) {
    for (QChar c : mask)
        if (!c.isLetter() && c != QLatin1Char('"') && c != QLatin1Char('\'')) return c;
    return QLatin1Char('/');
}

FormatSettings load() {
    FormatSettings fs;
    const QLocale loc = QLocale::system();
    const bool plainC = loc.language() == QLocale::C;
    const QString defDate = plainC ? QStringLiteral("dd/mm/yyyy") : maskFromQtPattern(loc.dateFormat(QLocale::ShortFormat));
    const QString defDec = plainC ? QStringLiteral(".") : loc.decimalPoint();
    const QString defThou = plainC ? QStringLiteral(",") : loc.groupSeparator();

    // The code page is itself one of these settings, so this file is read in the default one.
    const TIniFile ini(textosIniPath(), 1252);
    const QString sec = QStringLiteral("Regional");
    fs.ShortDateFormat = ini.ReadString(sec, QStringLiteral("FormatoFechaCorta"), defDate);
    // A key that is present but empty would leave no date mask, so it counts as absent.
    if (fs.ShortDateFormat.isEmpty()) fs.ShortDateFormat = defDate;
    const QString dec = ini.ReadString(sec, QStringLiteral("SeparadorDecimal"), defDec);
    fs.DecimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec[0];
    // A blank thousands separator is allowed; the reader trims values, so it comes quoted.
    QString thou = ini.ReadString(sec, QStringLiteral("SeparadorMiles"), defThou);
    // A quoted blank arrives as three characters, quote, space, quote, and the middle one is kept.
    // Unquoted text is cut to its first character below.
    if (thou.size() >= 3 && thou.startsWith(QLatin1Char('"')) && thou.endsWith(QLatin1Char('"'))) thou = thou.mid(1, 1);
    fs.ThousandSeparator = thou.isEmpty() ? QLatin1Char(',') : thou[0];
    const QString codePage = ini.ReadString(sec, QStringLiteral("PaginaCodigos"), QString());
    // An absent key keeps 1252 and "65001" replaces it. Text such as "UTF-8" fails to convert, so
    // the number is set to 0 and the text is kept for the error message.
    int32_t number = 1252;
    if (!codePage.isEmpty() && !TryStrToInt(codePage, number)) {
        number = 0;
        fs.CodePageText = codePage;
    }
    fs.CodePage = number;
    fs.DateSeparator = firstSeparator(fs.ShortDateFormat);
    return fs;
}

std::unique_ptr<FormatSettings>& slot() {
    static std::unique_ptr<FormatSettings> s;
    return s;
}

} // namespace

// The reference lasts until the settings are reloaded or replaced, since both destroy the object
// it points to; fetch it again afterwards.
FormatSettings& formatSettings() {
    auto& s = slot();
    if (!s) s = std::make_unique<FormatSettings>(load());
    return *s;
}

void reloadFormatSettings() { slot() = std::make_unique<FormatSettings>(load()); }

// The copy is finished before the old object is released, so `fs` may be the current settings
// themselves.
void setFormatSettings(const FormatSettings& fs) {
    auto copy = std::make_unique<FormatSettings>(fs);
    if (copy->DateSeparator.isNull()) copy->DateSeparator = firstSeparator(copy->ShortDateFormat);
    slot() = std::move(copy);
}

namespace {

// Control characters would not show in a message, so a tab is written as U+0009; others appear
// between quotes.
QString shown(QChar c) {
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
        return QStringLiteral("U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QLatin1Char('\'') + c + QLatin1Char('\'');
}

// Any of these inside an amount turns it into another number or into no number at all.
bool ambiguous(QChar c) {
    // The category catches signs beyond ASCII and invisible format characters. Point, comma,
    // apostrophe, space and the no-break space U+00A0 pass; a null separator fails as a control
    // character.
    const QChar::Category cat = c.category();
    return c.isDigit() || c.isLetter() || c.isNumber() || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) ||
           cat == QChar::Symbol_Math || cat == QChar::Punctuation_Dash || cat == QChar::Other_Format;
}

} // namespace

void checkFormatSettings() {
    const FormatSettings& fs = formatSettings();
    const QString where = QStringLiteral("%1 [Regional]").arg(textosIniPath());
    const struct {
        const char* key;
        QChar value;
    } separators[] = {{"SeparadorDecimal", fs.DecimalSeparator}, {"SeparadorMiles", fs.ThousandSeparator}};
    for (const auto& s : separators)
        if (ambiguous(s.value))
            throw EConvertError(QStringLiteral("Invalid %1 %2 in %3: a separator cannot be a digit, a sign, a letter or a control character")
                                    .arg(QLatin1String(s.key), shown(s.value), where));
    if (fs.DecimalSeparator == fs.ThousandSeparator)
        throw EConvertError(QStringLiteral("Invalid SeparadorMiles %1 in %2: it is the decimal separator too")
                                .arg(shown(fs.ThousandSeparator), where));
    // This comes before the code page lookup because CodePage is 0 in this case, and the message
    // should quote what the file says.
    if (!fs.CodePageText.isEmpty())
        throw EConvertError(QStringLiteral("Invalid PaginaCodigos '%1' in %2: a code page is a number, such as 1252, or 65001 for UTF-8")
                                .arg(fs.CodePageText, where));
    try {
        CodePage::get(fs.CodePage);
    } catch (const Exception& e) {
        // The lookup's own error is raised again with the key and file added, so the user knows
        // which setting to correct.
        throw EConvertError(QStringLiteral("Invalid PaginaCodigos %1 in %2: %3").arg(fs.CodePage).arg(where, e.Message()));
    }
}

QString quorvatDir() {
    const QString env = qEnvironmentVariable("QUORVAT_DIR");
    if (!env.isEmpty()) return env;
    return QDir::homePath() + QStringLiteral("/.quorvat");
}

QString textosIniPath() { return quorvatDir() + QStringLiteral("/Version/Textos.ini"); }
QString conexionesIniPath() { return quorvatDir() + QStringLiteral("/Conexiones.ini"); }

} // namespace rt
