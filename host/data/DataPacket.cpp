/*
 * Writes a field list and its rows as an XML data packet, and reads such a packet back. Writing
 * first settles a unique attribute name for each column, then emits the rows, moving text that XML
 * cannot carry into V children. Reading is one streaming pass: FIELD elements fill the field list
 * and the attribute map, ROWDATA creates the store and a row builder from them, and ROW elements
 * pass through that builder into the store. The fields must therefore come before the rows.
 * Rejected input leaves through bad(), which throws.
 */
#include "DataPacket.h"

#include "CellConvert.h"
#include "DataErrors.h"

#include <QHash>
#include <QXmlStreamReader>

namespace data {

namespace {

// Keeps the field order, so column i of the store built from the result belongs to field i.
std::vector<Storage> kindsOf(const std::vector<TFieldDef>& fields) {
    std::vector<Storage> kinds;
    kinds.reserve(fields.size());
    for (const TFieldDef& f : fields) kinds.push_back(storageOf(f.DataType));
    return kinds;
}

// Accepts an ASCII subset of XML names. "NOM_CUEN" passes, "COUNT(*)" fails at the parenthesis and
// "2X" at its leading digit. Names starting with "xml" in any letter case are refused because XML
// reserves them.
bool plainXmlName(const QString& s) {
    if (s.isEmpty() || s.startsWith(QLatin1String("xml"), Qt::CaseInsensitive)) return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!(letter || (i > 0 && other))) return false;
    }
    return true;
}

bool xmlSafe(QStringView s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
        if (c == 0xFFFE || c == 0xFFFF) return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode())) return false;
            // Steps over the low half of the pair, which the next turn would otherwise take for a
            // lone surrogate.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// Working byte by byte is sound in UTF-8: the bytes of a non-ASCII character are all 0x80 or
// above, so none of them can match a case below.
void appendEscaped(QByteArray& out, QStringView s) {
    const QByteArray u = s.toUtf8();
    for (char ch : u) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += ch;
        }
    }
}

void appendAttr(QByteArray& out, const QString& name, QStringView value) {
    out += ' ';
    out += name.toUtf8();
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

// Writes the low byte first whatever the machine's byte order. "A" (U+0041) becomes the bytes 41
// 00, which is "QQA=" in base64.
QByteArray utf16Base64(const QString& s) {
    QByteArray raw;
    raw.reserve(s.size() * 2);
    for (QChar c : s) {
        raw += char(c.unicode() & 0xFF);
        raw += char(c.unicode() >> 8);
    }
    return raw.toBase64();
}

// Keeps the readable form only if parsing it gives back exactly the same double; otherwise the day
// count is written as a float. setValue tries the two forms in the same order.
QString dateTimeText(double v) {
    const QString iso = rt::DateTimeToIso(v);
    rt::TDateTime back;
    if (parseIsoDateTime(iso, back) && back == v) return iso;
    return exactFloatText(v);
}

[[noreturn]] void bad(const QString& reason) { databaseError(QStringLiteral("Invalid data packet: ") + reason); }

} // namespace

// Rows is built from the member Fields, not from the parameter, which has been moved from by then.
// This relies on Fields being declared before Rows.
DataPacket::DataPacket(std::vector<TFieldDef> fields) : Fields(std::move(fields)), Rows(kindsOf(Fields)) {}

int DataPacket::indexOf(const QString& name) const {
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QByteArray writeXmlPacket(const DataPacket& p) { return writeXmlPacket(p.Fields, p.Rows); }

QByteArray writeXmlPacket(const std::vector<TFieldDef>& fields, const RowStore& rows) {
    QByteArray out;
    out.reserve(256 + int(rows.rowCount()) * 64);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"1\">\n"
           "<METADATA><FIELDS>\n";
    std::vector<QString> attr(fields.size());
    QHash<QString, int> used;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TFieldDef& f = fields[i];
        QString a = f.Name;
        // The comparison is by upper case, so names differing only in case count as taken. With
        // "Id" in column 0 and "ID" in column 1, the second is written as "_1_" with fieldname
        // "ID".
        if (!plainXmlName(a) || used.contains(a.toUpper())) a = QStringLiteral("_%1_").arg(i);
        used.insert(a.toUpper(), int(i));
        attr[i] = a;
        out += "<FIELD";
        appendAttr(out, QStringLiteral("attrname"), a);
        if (a != f.Name) appendAttr(out, QStringLiteral("fieldname"), f.Name);
        appendAttr(out, QStringLiteral("fieldtype"), fieldTypeName(f.DataType));
        if (f.Size > 0) appendAttr(out, QStringLiteral("WIDTH"), QString::number(f.Size));
        if (f.Required) appendAttr(out, QStringLiteral("required"), QStringLiteral("true"));
        out += "/>\n";
    }
    out += "</FIELDS></METADATA>\n<ROWDATA>\n";
    std::vector<std::pair<int, QString>> special;
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        out += "<ROW";
        // Attributes must all be written before the start tag closes, so texts that need a child
        // element wait here until the other columns are done.
        special.clear();
        for (int c = 0; c < rows.columnCount(); ++c) {
            if (rows.isNull(r, c)) continue;
            const QString& name = attr[size_t(c)];
            switch (rows.kind(c)) {
            case Storage::Int: appendAttr(out, name, QString::number(rows.intAt(r, c))); break;
            case Storage::Float: appendAttr(out, name, exactFloatText(rows.floatAt(r, c))); break;
            case Storage::DateTime: appendAttr(out, name, dateTimeText(rows.floatAt(r, c))); break;
            case Storage::Bool: appendAttr(out, name, rows.boolAt(r, c) ? u"true" : u"false"); break;
            case Storage::Bytes: appendAttr(out, name, QString::fromLatin1(rows.bytesAt(r, c).toBase64())); break;
            case Storage::Text: {
                QString t = rows.textAt(r, c);
                if (xmlSafe(t)) appendAttr(out, name, t);
                else special.emplace_back(c, std::move(t));
                break;
            }
            }
        }
        if (special.empty()) {
            out += "/>\n";
            continue;
        }
        out += '>';
        for (const auto& [c, t] : special) {
            out += "<V";
            appendAttr(out, QStringLiteral("n"), attr[size_t(c)]);
            out += " enc=\"utf16le-base64\">";
            out += utf16Base64(t);
            out += "</V>";
        }
        out += "</ROW>\n";
    }
    out += "</ROWDATA>\n</DATAPACKET>\n";
    return out;
}

namespace {

// Parses one attribute value by the column's storage kind. wrong() throws, so a setter after a
// failed check is not reached.
void setValue(RowStore::Builder& b, int col, Storage kind, const TFieldDef& f, QStringView v) {
    auto wrong = [&]() {
        bad(QStringLiteral("value '%1' of field '%2' is not a valid %3").arg(v.toString(), f.Name, fieldTypeName(f.DataType)));
    };
    switch (kind) {
    case Storage::Int: {
        bool ok;
        const qlonglong i = v.toLongLong(&ok);
        if (!ok) wrong();
        b.setInt(col, i);
        break;
    }
    case Storage::Float: {
        double d;
        if (!parseCFloat(v, d)) wrong();
        b.setFloat(col, d);
        break;
    }
    case Storage::DateTime: {
        double d;
        if (!parseIsoDateTime(v, d) && !parseCFloat(v, d)) wrong();
        b.setFloat(col, d);
        break;
    }
    case Storage::Bool:
        if (v == u"true") b.setBool(col, true);
        else if (v == u"false") b.setBool(col, false);
        else wrong();
        break;
    case Storage::Bytes: {
        // Strict decoding matters here: by default Qt skips characters that are not base64 and
        // would return altered bytes without an error.
        auto r = QByteArray::fromBase64Encoding(v.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r) wrong();
        b.setBytes(col, r.decoded.constData(), size_t(r.decoded.size()));
        break;
    }
    case Storage::Text: b.setText(col, v); break;
    }
}

} // namespace

// Acts on start tags it knows and passes over other elements between them, such as METADATA and
// FIELDS. Inside a ROW, anything but V is an error.
DataPacket readXmlPacket(const QByteArray& xml) {
    QXmlStreamReader x(xml);
    std::vector<TFieldDef> fields;
    QHash<QString, int> byAttr;
    DataPacket packet;
    bool haveRoot = false, haveRows = false;
    std::unique_ptr<RowStore::Builder> builder;
    auto where = [&]() { return QStringLiteral(" (line %1, column %2)").arg(x.lineNumber()).arg(x.columnNumber()); };

    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok != QXmlStreamReader::StartElement) continue;
        const QStringView name = x.name();
        if (!haveRoot) {
            if (name != u"DATAPACKET") bad(QStringLiteral("the root element is not DATAPACKET") + where());
            haveRoot = true;
        } else if (name == u"FIELD") {
            // The store's columns are fixed when ROWDATA starts, so a later field would have no
            // column.
            if (haveRows) bad(QStringLiteral("FIELD after ROWDATA") + where());
            const auto a = x.attributes();
            TFieldDef f;
            const QString attrName = a.value(QLatin1String("attrname")).toString();
            if (attrName.isEmpty()) bad(QStringLiteral("FIELD without attrname") + where());
            f.Name = a.hasAttribute(QLatin1String("fieldname")) ? a.value(QLatin1String("fieldname")).toString() : attrName;
            f.DataType = fieldTypeFromName(a.value(QLatin1String("fieldtype")).toString());
            if (f.DataType == ftUnknown)
                bad(QStringLiteral("unknown field type '%1'").arg(a.value(QLatin1String("fieldtype")).toString()) + where());
            if (a.hasAttribute(QLatin1String("WIDTH"))) {
                bool ok;
                f.Size = a.value(QLatin1String("WIDTH")).toInt(&ok);
                if (!ok || f.Size < 0) bad(QStringLiteral("bad WIDTH of field '%1'").arg(f.Name) + where());
            }
            f.Required = a.value(QLatin1String("required")) == u"true";
            // Rows refer to fields by attrname alone, so a repeated one would make their values
            // ambiguous. The lookup is case-sensitive.
            if (byAttr.contains(attrName)) bad(QStringLiteral("duplicate field '%1'").arg(attrName) + where());
            byAttr.insert(attrName, int(fields.size()));
            fields.push_back(std::move(f));
        } else if (name == u"ROWDATA") {
            haveRows = true;
            packet = DataPacket(fields);
            // Created after the packet is assigned, because the builder is constructed on this
            // packet's Rows.
            builder = std::make_unique<RowStore::Builder>(packet.Rows);
        } else if (name == u"ROW") {
            if (!builder) bad(QStringLiteral("ROW outside ROWDATA") + where());
            // One builder serves all rows, so it is reset before each of them takes its values.
            builder->reset();
            for (const QXmlStreamAttribute& a : x.attributes()) {
                const auto it = byAttr.constFind(a.name().toString());
                if (it == byAttr.constEnd()) bad(QStringLiteral("unknown field '%1' in a row").arg(a.name().toString()) + where());
                setValue(*builder, *it, packet.Rows.kind(*it), packet.Fields[size_t(*it)], a.value());
            }
            // Children: values that needed encoding.
            while (x.readNextStartElement()) {
                if (x.name() != u"V") bad(QStringLiteral("unexpected element '%1' in a row").arg(x.name().toString()) + where());
                const QString n = x.attributes().value(QLatin1String("n")).toString();
                const auto it = byAttr.constFind(n);
                if (it == byAttr.constEnd()) bad(QStringLiteral("unknown field '%1' in a row").arg(n) + where());
                // Reads through the closing tag of V, which leaves the reader where the loop can
                // find the next child or the end of the row.
                const QByteArray b64 = x.readElementText().toLatin1();
                auto r = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
                // A UTF-16 unit takes two bytes, so an odd length cannot be valid, and this
                // encoding is accepted for text columns only.
                if (!r || r.decoded.size() % 2 || packet.Rows.kind(*it) != Storage::Text)
                    bad(QStringLiteral("bad encoded value of field '%1'").arg(n) + where());
                QString t(r.decoded.size() / 2, Qt::Uninitialized);
                for (qsizetype i = 0; i < t.size(); ++i)
                    t[i] = QChar(char16_t(uchar(r.decoded[2 * i]) | (uchar(r.decoded[2 * i + 1]) << 8)));
                // Bytes 41 00 have been joined as 0x41 | (0x00 << 8), giving U+0041. The uchar
                // casts keep bytes from 0x80 up from being sign-extended into the other half.
                builder->setText(*it, t);
            }
            packet.Rows.append(*builder);
        }
    }
    // Malformed XML ends the loops above quietly, possibly after a partial row was appended.
    // Throwing here discards that packet, and doing it before the root check reports the XML error
    // itself.
    if (x.hasError()) bad(x.errorString() + where());
    if (!haveRoot) bad(QStringLiteral("no DATAPACKET element"));
    // A packet with fields but no ROWDATA is accepted and gives an empty store with the right
    // columns.
    if (!haveRows) packet = DataPacket(fields);
    return packet;
}

} // namespace data
