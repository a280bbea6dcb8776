#pragma once

#include <QByteArray>
#include <QString>

namespace rpt {

/// What the report engine reads from a data link: a forward walk over rows and the text
/// (or bytes) of a named field of the current row. Data sets are adapted to it; the engine
/// never owns the object behind a link.
///
/// Errors: whatever the implementation raises (an unknown field, a failed fetch) passes
/// through the engine to the caller of Report::prepare() unchanged.
class ReportData {
public:
    virtual ~ReportData() = default;

    /// Moves to the first row (Eof() is true at once when there is none).
    virtual void First() = 0;
    virtual bool Eof() = 0;
    virtual void Next() = 0;
    /// Display text of a field of the current row. Called only while !Eof().
    virtual QString fieldText(const QString& fieldName) = 0;
    /// Raw bytes of a blob field (a logo). The default has none: a link that carries
    /// pictures overrides it.
    virtual QByteArray fieldBytes(const QString& fieldName);
};

} // namespace rpt
