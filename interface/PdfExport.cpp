/*
 * Forwards the export to the prepared report, which writes the PDF itself.
 */
#include "PdfExport.h"

#include "report/PreparedReport.h"

namespace nmplimo {

void TfrxPDFExport::Export(const rpt::PreparedReport& report, const QString& fileName) const { report.writePdf(fileName); }

} // namespace nmplimo
