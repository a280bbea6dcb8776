#pragma once

#include "report/PreparedReport.h"
#include "report/ReportBand.h"

#include "runtime/Variant.h"

#include <QMarginsF>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

namespace rpt {

class ReportData;

/// Paper and margins, in millimetres (letter portrait, 10 mm margins unless changed).
struct PageSetup {
    QSizeF sizeMm{215.9, 279.4};
    QMarginsF marginsMm{10, 10, 10, 10};
    double printableWidthMm() const { return sizeMm.width() - marginsMm.left() - marginsMm.right(); }
};

/// A banded report: a page header and a page footer on every page, and master bands
/// printed one after the other, each walking its data link and printing one row per data
/// row. Cells expand [VAR] and [Data."FIELD"]. The engine answers PAGE# (page number),
/// TOTALPAGES# and LINE# (row number within its band), in either letter case; every other
/// variable is asked of the value-request event first (an empty Variant means "not
/// answered"), then DATE and TIME are the engine's (taken once when preparation starts,
/// in the regional short date and long time formats), any other name its declared value,
/// else empty.
///
/// Preparation lays the pages out on the PDF device's metrics (word wrap, growing cells,
/// rows split over pages so no line is lost), then the prepared pages are painted.
/// Needs a QGuiApplication (fonts).
///
/// Errors: prepare() and exportPdf() pass on whatever a data link or the value-request
/// event raises; exportPdf() raises rt::EInOutError when the file cannot be written.
/// A link named in a cell or band but not bound prints empty fields and no rows.
class Report {
public:
    /// Answers a variable by name (exact comparison is the handler's business).
    using ValueRequest = std::function<rt::Variant(const QString& varName)>;

    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    PageSetup& page() { return mPage; }
    const PageSetup& page() const { return mPage; }
    ReportBand& pageHeader() { return mHeader; }
    ReportBand& pageFooter() { return mFooter; }
    /// Appends a master band over the link `dataName`; printed after the earlier ones.
    ReportBand& addMasterBand(const QString& dataName);
    const std::deque<ReportBand>& masterBands() const { return mMasters; }

    /// Declares a report variable with the value used when the event does not answer.
    void addVariable(const QString& category, const QString& name, const rt::Variant& value = rt::Variant());
    /// Binds (or, with nullptr, unbinds) a data link; the object is not owned and must
    /// outlive preparation.
    void setData(const QString& name, ReportData* data);
    ReportData* data(const QString& name) const { return mData.value(name, nullptr); }
    void setValueRequest(ValueRequest handler) { mValueRequest = std::move(handler); }
    /// The PDF document's title.
    void setTitle(const QString& title) { mTitle = title; }
    const QString& title() const { return mTitle; }

    /// Lays the report out afresh (walking every link from its first row).
    std::shared_ptr<PreparedReport> prepare();
    /// prepare() and write the PDF file (see PreparedReport::writePdf).
    void exportPdf(const QString& path);

private:
    friend class ReportLayoutEngine;
    struct Variable {
        QString category;
        rt::Variant value;
    };

    PageSetup mPage;
    ReportBand mHeader{BandKind::PageHeader};
    ReportBand mFooter{BandKind::PageFooter};
    std::deque<ReportBand> mMasters;
    QMap<QString, Variable> mVariables;
    QMap<QString, ReportData*> mData;
    ValueRequest mValueRequest;
    QString mTitle;
};

} // namespace rpt
