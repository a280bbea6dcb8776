/*
 * Supplies the empty bytes that make a picture print nothing.
 */
#include "report/ReportData.h"

namespace rpt {

QByteArray ReportData::fieldBytes(const QString&) { return {}; }

} // namespace rpt
