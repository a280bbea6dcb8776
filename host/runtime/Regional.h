#pragma once

#include <QString>

namespace rt {

/// Regional settings the formatters read. Loaded from the settings file
/// ($QUORVAT_DIR/Version/Textos.ini, section [Regional]: FormatoFechaCorta,
/// SeparadorDecimal, SeparadorMiles, PaginaCodigos); an absent key takes the process
/// locale's value; the code page defaults to 1252.
struct FormatSettings {
    QString ShortDateFormat;   // e.g. "dd/mm/yyyy"
    QChar DateSeparator;       // the first separator found in ShortDateFormat
    QChar TimeSeparator = QLatin1Char(':');
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    int CodePage = 1252;
    /// PaginaCodigos as the file has it when it is no whole number ("UTF-8", "6500l");
    /// CodePage is then 0, a code page no system has, so nothing is written in a code page
    /// that was not asked for. Empty otherwise.
    QString CodePageText;
};

/// The process-wide settings (loaded on first use).
FormatSettings& formatSettings();
/// Re-reads the settings file (tests and a host that changed QUORVAT_DIR).
void reloadFormatSettings();
/// Replaces the settings (tests); DateSeparator is derived from ShortDateFormat when null.
void setFormatSettings(const FormatSettings& fs);

/// Checks the regional settings in force, as a host does before it starts. Raises
/// EConvertError naming the settings file and the key when a separator cannot tell an
/// amount apart: SeparadorDecimal or SeparadorMiles is a digit, a sign (a mathematical
/// symbol or a dash: + - < = > ...), a letter, a control character, or both are the same
/// character; or when PaginaCodigos is no whole number, or names a code page that the
/// system does not have or that is not a single-byte one (65001, UTF-8, is the exception).
/// "Invalid SeparadorDecimal '5' in <path> [Regional]: a separator cannot be a digit, a
/// sign, a letter or a control character"
void checkFormatSettings();

/// The settings folder: $QUORVAT_DIR, else ~/.quorvat.
QString quorvatDir();
/// $QUORVAT_DIR/Version/Textos.ini
QString textosIniPath();
/// $QUORVAT_DIR/Conexiones.ini
QString conexionesIniPath();

} // namespace rt
