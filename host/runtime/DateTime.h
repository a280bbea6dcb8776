#pragma once

#include <QString>
#include <cstdint>

namespace rt {

/// Days since 30 December 1899; integer part the date, fraction the time of day.
/// For negative values the date is the truncation and the time the absolute fraction.
using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

/// Gregorian leap year (the encoder's calendar; the library's own leap rule differs).
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

/// Builds a date; an impossible date (month outside 1..12, day outside the month, year
/// outside 1..9999) raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
/// Builds a time of day (fraction only); hour 24 or more, minute/second 60 or more or
/// milliseconds 1000 or more raise EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);

void DecodeDate(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime dt, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec);
void DecodeDateTime(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day,
                    uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec);

/// Date part (midnight) and time part of a value.
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);

/// The local wall clock, in the process's time zone (TZ, else the system's).
TDateTime Now();
TDateTime Date();
/// Takes a change of the process's time zone (TZ set anew) into account at once; without
/// it, Now() follows within a minute.
void RefreshLocalZone();

/// Mask formatter: d dd m mm yy yyyy h hh n nn s ss z zzz, am/pm, in either case;
/// "/" writes the regional date separator, ":" the time separator; text in double or
/// single quotes is copied literally; any other character is copied. "m" right after an
/// hour element means minutes, as the platform does.
QString FormatDateTime(const QString& mask, TDateTime dt);

/// The regional short date format and the date text of a value under it.
QString DateToStr(TDateTime dt);
QString DateTimeToStr(TDateTime dt);

/// Reads a date (optionally followed by a time) under the regional short date format:
/// the order of d, m and y in that mask, numbers separated by any non-digit separator.
/// A date without a year is in the current year; a year of one or two digits is taken
/// within fifty years of the current one (from 49 years before it to 50 after: in 2026,
/// "76" is 2076 and "77" is 1977). Raises EConvertError "'<text>' is not a valid date"
/// when it does not read.
TDateTime StrToDate(const QString& text);
bool TryStrToDate(const QString& text, TDateTime& out);
/// TryStrToDate with the date `today` standing for the current one.
bool TryStrToDate(const QString& text, TDateTime& out, TDateTime today);
TDateTime StrToDateTime(const QString& text);
bool TryStrToDateTime(const QString& text, TDateTime& out);

/// ISO-like storage text "YYYY-MM-DD HH:MM:SS[.zzz]" (database storage form) and back.
QString DateTimeToIso(TDateTime dt);
bool TryIsoToDateTime(const QString& text, TDateTime& out);

} // namespace rt
