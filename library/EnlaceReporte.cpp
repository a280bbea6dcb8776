/*
 * Lets a report walk a data set and read its fields; every call first checks that the data set
 * exists and is open, otherwise Eof answers true at once.
 */
#include "EnlaceReporte.h"

namespace GnLibre {

void TEnlaceReporte::First() {
    if (usable()) DataSet->First();
}

bool TEnlaceReporte::Eof() { return !usable() || DataSet->Eof(); }

void TEnlaceReporte::Next() {
    if (usable()) DataSet->Next();
}

QString TEnlaceReporte::fieldText(const QString& fieldName) {
    if (!usable()) return QString();
    return DataSet->FieldByName(fieldName)->DisplayText();
}

QByteArray TEnlaceReporte::fieldBytes(const QString& fieldName) {
    if (!usable()) return QByteArray();
    return DataSet->FieldByName(fieldName)->AsBytes();
}

} // namespace GnLibre
