#pragma once

#include "report/ReportData.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace rpt {

/// Rows of texts held in memory, for callers that already have their values at hand (and
/// for tests). Field names are matched ignoring letter case, as data sets do.
///
/// Errors: appendRow with a different number of values than fields, fieldText/fieldBytes
/// or setBytes with a field the data does not have, and setBytes on a row that does not
/// exist raise rt::Exception with a message naming the field or row.
class MemoryReportData : public ReportData {
public:
    explicit MemoryReportData(QStringList fieldNames);

    /// Appends a row; `values` are in the order of the field names. Returns its index.
    int appendRow(const QStringList& values);
    /// Gives a field of a row raw bytes (a picture); its text stays as appended.
    void setBytes(int row, const QString& fieldName, const QByteArray& bytes);
    int rowCount() const { return static_cast<int>(mRows.size()); }
    const QStringList& fieldNames() const { return mFieldNames; }

    void First() override { mCurrent = 0; }
    bool Eof() override { return mCurrent >= rowCount(); }
    void Next() override;
    QString fieldText(const QString& fieldName) override;
    QByteArray fieldBytes(const QString& fieldName) override;

private:
    struct Row {
        QStringList texts;
        std::vector<QByteArray> bytes;
    };
    int fieldIndex(const QString& fieldName) const;

    QStringList mFieldNames;
    std::vector<Row> mRows;
    int mCurrent = 0;
};

} // namespace rpt
