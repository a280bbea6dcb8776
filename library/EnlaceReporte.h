#pragma once

#include "data/DataSet.h"
#include "report/ReportData.h"

#include <QPointer>
#include <QString>

namespace GnLibre {

/// A report data link over a data set: the report walks the data set's records and reads
/// its fields by name. Without a data set, or with one that is closed, the link has no
/// rows (its fields print empty). Walking moves the data set's current record.
///
/// Errors: a field the data set lacks raises the data set's "Field 'X' not found";
/// whatever moving the data set raises (a calculated field's failure) passes through.
class TEnlaceReporte : public rpt::ReportData {
public:
    explicit TEnlaceReporte(QString userName, data::TDataSet* dataSet = nullptr)
        : UserName(std::move(userName)), DataSet(dataSet) {}

    /// The name the report's cells and bands know the link by.
    QString UserName;
    QPointer<data::TDataSet> DataSet;

    void First() override;
    bool Eof() override;
    void Next() override;
    QString fieldText(const QString& fieldName) override;
    QByteArray fieldBytes(const QString& fieldName) override;

private:
    bool usable() const { return DataSet && DataSet->Active(); }
};

} // namespace GnLibre
