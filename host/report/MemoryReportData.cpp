/*
 * Keeps rows in a vector and reads them through one forward cursor, mCurrent. Field access
 * resolves names in fieldIndex before looking at the cursor, so an unknown field throws even past
 * the last row, where a known one reads as empty.
 */
#include "report/MemoryReportData.h"

#include "runtime/Exceptions.h"

namespace rpt {

MemoryReportData::MemoryReportData(QStringList fieldNames) : mFieldNames(std::move(fieldNames)) {}

int MemoryReportData::appendRow(const QStringList& values) {
    if (values.size() != mFieldNames.size())
        throw rt::Exception(QStringLiteral("Row has %1 values for %2 fields")
                                .arg(values.size())
                                .arg(mFieldNames.size()));
    // One empty byte array per field lets setBytes and fieldBytes index without resizing.
    mRows.push_back(Row{values, std::vector<QByteArray>(static_cast<size_t>(values.size()))});
    return rowCount() - 1;
}

void MemoryReportData::setBytes(int row, const QString& fieldName, const QByteArray& bytes) {
    const int field = fieldIndex(fieldName);
    if (row < 0 || row >= rowCount())
        throw rt::Exception(QStringLiteral("Row %1 does not exist").arg(row));
    mRows[static_cast<size_t>(row)].bytes[static_cast<size_t>(field)] = bytes;
}

void MemoryReportData::Next() {
    // Stopping at rowCount() means a row appended after the end becomes the current one: with 3
    // rows read, mCurrent is 3, the new row's index.
    if (!Eof())
        ++mCurrent;
}

QString MemoryReportData::fieldText(const QString& fieldName) {
    const int field = fieldIndex(fieldName);
    if (Eof())
        return {};
    return mRows[static_cast<size_t>(mCurrent)].texts[field];
}

QByteArray MemoryReportData::fieldBytes(const QString& fieldName) {
    const int field = fieldIndex(fieldName);
    if (Eof())
        return {};
    return mRows[static_cast<size_t>(mCurrent)].bytes[static_cast<size_t>(field)];
}

int MemoryReportData::fieldIndex(const QString& fieldName) const {
    for (int i = 0; i < mFieldNames.size(); ++i)
        if (mFieldNames[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    throw rt::Exception(QStringLiteral("Field '%1' not found").arg(fieldName));
}

} // namespace rpt
