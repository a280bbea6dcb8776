#pragma once

#include "FieldTypes.h"
#include "RowStore.h"

#include "runtime/DateTime.h"

#include <QString>
#include <QStringView>

namespace data {

/// Reads "YYYY-MM-DD[( |T)HH:MM[:SS[.fraction]]]" (the storage form of date-times; a
/// fraction of more than three digits is rounded to milliseconds) into a date-time, with
/// the runtime's sign rule for dates before 1899-12-30. A trailing time-zone offset
/// ("+00", "-05:30") is ignored. Returns false when the text is not in that form.
bool parseIsoDateTime(QStringView text, rt::TDateTime& out);
bool parseIsoDateTime(const char* text, size_t n, rt::TDateTime& out);

/// Converts a non-null cell from one storage kind to another, for a result column read
/// through a declared field of another type. Texts are read as the storage text of the
/// databases (numbers in C form, ISO date-times) and then under the regional settings.
/// Raises rt::EDatabaseError "Invalid value 'x' for field 'X'" when a text does not read.
Cell convertCell(const Cell& c, Storage from, Storage to, const QString& fieldName);

/// The value a driver stores for a number column that holds text that is no number (SQLite
/// keeps whatever a column is given): a quiet NaN with a payload of its own, so the query
/// still delivers the other rows and the value fails only where it is read as a number
/// (TField::AsFloat raises for it). Never produced by arithmetic.
double unreadableNumber();
bool isUnreadableNumber(double v);

/// Shortest text that reads back as the same double ("0.1", "1e+300", "inf", "nan").
QString exactFloatText(double v);
bool parseCFloat(QStringView s, double& out);

} // namespace data
