#include "report/Report.h"

#include "report/ReportData.h"
#include "report/ReportLayoutEngine.h"

namespace rpt {

Report::Report() {
    // Edge bands without cells take no room; a caller that fills them sets their height.
    mHeader.heightMm = 0;
    mFooter.heightMm = 0;
}

Report::~Report() = default;

ReportBand& Report::addMasterBand(const QString& dataName) {
    mMasters.emplace_back(BandKind::MasterData, dataName);
    return mMasters.back();
}

void Report::addVariable(const QString& category, const QString& name, const rt::Variant& value) {
    mVariables.insert(name, Variable{category, value});
}

void Report::setData(const QString& name, ReportData* data) {
    if (data)
        mData.insert(name, data);
    else
        mData.remove(name);
}

std::shared_ptr<PreparedReport> Report::prepare() {
    ReportLayoutEngine engine(*this);
    std::shared_ptr<PreparedReport> prepared = engine.run(0);
    if (!engine.usesTotalPages())
        return prepared;
    // The total is known only once the pages are laid out; lay them out again with it
    // (a different total could, in theory, move a page break: then once more).
    for (int pass = 0; pass < 3; ++pass) {
        const int total = prepared->pageCount();
        prepared = engine.run(total);
        if (prepared->pageCount() == total)
            break;
    }
    return prepared;
}

void Report::exportPdf(const QString& path) { prepare()->writePdf(path); }

} // namespace rpt
