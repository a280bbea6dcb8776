#pragma once

#include "FieldDef.h"
#include "RowStore.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace data {

/// Rows with their field metadata: what a provider hands to a client data set, what a
/// query's execution produces, and what an XML data packet holds. Fields[i] describes
/// column i of Rows (its Storage is storageOf(Fields[i].DataType)). Move-only.
struct DataPacket {
    DataPacket() = default;
    explicit DataPacket(std::vector<TFieldDef> fields);
    DataPacket(DataPacket&&) noexcept = default;
    DataPacket& operator=(DataPacket&&) noexcept = default;

    std::vector<TFieldDef> Fields;
    RowStore Rows;

    /// Index of the field named `name` (letter case ignored), -1 when absent.
    int indexOf(const QString& name) const;
};

/// XML data packets (SClientDataSet::SaveToFile / XMLData and back). The format is ours:
///
///     <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
///     <DATAPACKET Version="1">
///      <METADATA><FIELDS>
///       <FIELD attrname="COD_EMPR" fieldtype="Smallint"/>
///       <FIELD attrname="NOM_CUEN" fieldtype="String" WIDTH="60" required="true"/>
///       <FIELD attrname="_2_" fieldname="COUNT(*)" fieldtype="Largeint"/>
///      </FIELDS></METADATA>
///      <ROWDATA>
///       <ROW COD_EMPR="1" NOM_CUEN="Caja general"/>
///       <ROW COD_EMPR="2"><V n="NOM_CUEN" enc="utf16le-base64">QQABAEIA</V></ROW>
///      </ROWDATA>
///     </DATAPACKET>
///
/// - One FIELD per column, in order: `attrname` is the name used in the rows; `fieldname`
///   is present when the field's name is not a plain XML name (then attrname is "_<index>_").
///   `fieldtype` is fieldTypeName() of the type; `WIDTH` the size of a text type (absent
///   when 0); `required="true"` when required.
/// - One ROW per record, in order. A null value has no attribute; an empty text is "".
///   Integers in decimal; floats in the shortest text that reads back as the same double
///   ("0.1", "-2.5e-07", "inf", "nan"); booleans "true"/"false"; date-times as
///   "YYYY-MM-DD HH:MM:SS[.zzz]" when that reads back as the same value, otherwise the day
///   count as a float; blobs in base64. Attribute values escape & < > " and write tab, CR
///   and LF as character references, so they survive attribute normalisation.
/// - A text holding a character XML 1.0 cannot carry (controls other than tab/CR/LF, a lone
///   surrogate, U+FFFE/U+FFFF) goes in a child element V named by `n`, as base64 of its
///   UTF-16LE code units.

/// Writes a packet as XML (UTF-8). Never fails.
QByteArray writeXmlPacket(const DataPacket& packet);
QByteArray writeXmlPacket(const std::vector<TFieldDef>& fields, const RowStore& rows);
/// Reads an XML packet written by writeXmlPacket. Raises rt::EDatabaseError
/// "Invalid data packet: <reason>" when the text is not one (bad XML, unknown field type,
/// a value that does not read as its field's type).
DataPacket readXmlPacket(const QByteArray& xml);

} // namespace data
