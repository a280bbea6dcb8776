// XML data packets: every field type, nulls and awkward texts survive a save and a load.

#include "data/SClientDataSet.h"

#include "testmain/TestSupport.h"

#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace data;

namespace {

// One source record. The scalar values are variants, so a null can sit in a column of any type;
// the blob is a plain byte array and tells null from empty by isNull(), which fill() relies on.
struct Row {
    rt::Variant i16, i32, i64, flt, dt, txt, fixed, memo, boo;
    QByteArray blob;
};

// Declares the ten columns in a fixed order. The round-trip test reads TXT and FIX back by
// position, 5 and 6, so a new column belongs at the end. TXT is required, so each row must give it
// a text, if only an empty one, or Post refuses the record.
void declare(SClientDataSet& cds) {
    cds.AddField(QStringLiteral("I16"), ftSmallint);
    cds.AddField(QStringLiteral("I32"), ftInteger);
    cds.AddField(QStringLiteral("I64"), ftLargeint);
    cds.AddField(QStringLiteral("FLT"), ftFloat);
    cds.AddField(QStringLiteral("DT"), ftDateTime);
    cds.AddField(QStringLiteral("TXT"), ftString, 40).Required(true);
    cds.AddField(QStringLiteral("FIX"), ftFixedChar, 5);
    cds.AddField(QStringLiteral("MEMO"), ftMemo);
    cds.AddField(QStringLiteral("BOO"), ftBoolean);
    cds.AddField(QStringLiteral("BLOB"), ftBlob);
}

// A leap day with 999 milliseconds: a save that cut or rounded to whole seconds would give
// 23:59:58 or 23:59:59 and fail the bitwise comparison in expectSame().
const rt::TDateTime kWhen = rt::EncodeDate(2024, 2, 29) + rt::EncodeTime(23, 59, 58, 999);

std::vector<Row> rows() {
    const rt::Variant null = rt::Variant::Null();
    // The values sit where a lossy conversion would show. -9007199254740993 is -(2^53 + 1), which
    // a double cannot hold, so a detour through floating point would change its last digit. The
    // control characters and the lone surrogate 0xD800 are not allowed in XML 1.0 text. The first
    // blob needs its explicit length of 7 because it starts with a zero byte. QByteArray("") in
    // the last row is empty but not null, unlike QByteArray() in the rows before it.
    return {
        {int16_t(-32768), int32_t(2147483647), int64_t(-9007199254740993LL), 0.1, rt::Variant::FromDateTime(kWhen),
         QStringLiteral("Año ñandú Bogotá €"), QStringLiteral("ab   "), QStringLiteral("line1\r\nline2\ttab"), true,
         QByteArray("\x00\x01\xff<>&\"", 7)},
        {null, null, null, null, null, QString(), QString(), null, null, QByteArray()},   // empty texts, null rest
        {int16_t(7), int32_t(-1), int64_t(0), -2.5e-300, rt::Variant::FromDateTime(1.0 / 3.0),   // not a whole ms
         QStringLiteral("<b>x</b> & \"q\" 'a' ]]>"), null, QString(QChar(1)) + QStringLiteral("ctl") + QChar(0x1F) + QChar(0xD800),
         false, QByteArray()},
        {null, null, null, std::numeric_limits<double>::infinity(), rt::Variant::FromDateTime(-700000.25), QStringLiteral(" lead"),
         null, QStringLiteral("  "), null, QByteArray("")},
    };
}

void fill(SClientDataSet& cds) {
    for (const Row& r : rows()) {
        cds.Append();
        cds.FieldByName(QStringLiteral("I16"))->Value(r.i16);
        cds.FieldByName(QStringLiteral("I32"))->Value(r.i32);
        cds.FieldByName(QStringLiteral("I64"))->Value(r.i64);
        cds.FieldByName(QStringLiteral("FLT"))->Value(r.flt);
        cds.FieldByName(QStringLiteral("DT"))->Value(r.dt);
        cds.FieldByName(QStringLiteral("TXT"))->Value(r.txt);
        cds.FieldByName(QStringLiteral("FIX"))->Value(r.fixed);
        cds.FieldByName(QStringLiteral("MEMO"))->Value(r.memo);
        cds.FieldByName(QStringLiteral("BOO"))->Value(r.boo);
        // A null array is skipped, so the field stays null as it was after Append. Assigning even
        // an empty array makes the field non-null, which the last row depends on.
        if (!r.blob.isNull()) cds.FieldByName(QStringLiteral("BLOB"))->AsBytes(r.blob);
        cds.Post();
    }
}

// Walks both data sets in step and compares them field by field. It moves both cursors and leaves
// them past the last record, so a caller must position them again before reading fields. The
// ASSERT lines leave this helper but not the test that called it.
void expectSame(SClientDataSet& a, SClientDataSet& b) {
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    ASSERT_EQ(a.FieldCount(), b.FieldCount());
    a.First();
    b.First();
    // Testing a.Eof() alone is enough because the record counts were found equal above; r serves
    // the failure message.
    for (int r = 1; !a.Eof(); ++r, a.Next(), b.Next()) {
        for (int f = 0; f < a.FieldCount(); ++f) {
            SCOPED_TRACE(QStringLiteral("row %1 field %2").arg(r).arg(a.Fields(f)->FieldName()).toStdString());
            const TField* x = a.Fields(f);
            const TField* y = b.Fields(f);
            // Nulls are compared apart from the values, because a null and an empty text both read
            // as an empty string and would pass the text comparison.
            EXPECT_EQ(x->IsNull(), y->IsNull());
            EXPECT_EQ(x->DataType(), y->DataType());
            EXPECT_EQ(x->AsBytes(), y->AsBytes());
            if (x->DataType() == ftFloat || x->DataType() == ftDateTime) {
                const double dx = x->AsFloat(), dy = y->AsFloat();
                // Compares the bits, not the numbers: with == a -0.0 would match 0.0, and a value
                // printed with too few digits could hide behind a tolerance.
                EXPECT_TRUE(std::memcmp(&dx, &dy, sizeof dx) == 0) << dx << " vs " << dy;
            } else if (x->DataType() != ftBlob) {
                // Blobs are left out here since their content was already compared through
                // AsBytes().
                EXPECT_EQ(x->AsString(), y->AsString());
            }
        }
    }
}

TEST(DataPacket, RoundTripThroughXmlKeepsEveryValueExactly) {
    SClientDataSet source;
    declare(source);
    source.CreateDataSet();
    fill(source);

    SClientDataSet loaded;   // no declared fields: they come from the packet
    loaded.setXMLData(source.XMLData());
    // Positions follow declare(): 5 is TXT and 6 is FIX. The width, the required flag and the
    // fixed-char flag must all come from the packet, since nothing was declared on this data set.
    EXPECT_EQ(loaded.Fields(5)->Size(), 40);
    EXPECT_TRUE(loaded.Fields(5)->Required());
    EXPECT_TRUE(loaded.Fields(6)->FixedChar());
    expectSame(source, loaded);

    // Row 2 gave TXT a QString() and MEMO a null variant. Both read as empty text, so only
    // IsNull() shows whether the packet kept them apart.
    loaded.RecNo(2);
    EXPECT_FALSE(loaded.FieldByName(QStringLiteral("TXT"))->IsNull());   // empty, not null
    EXPECT_TRUE(loaded.FieldByName(QStringLiteral("MEMO"))->IsNull());
    loaded.RecNo(3);
    // Six characters: U+0001, the three letters, U+001F and the surrogate. A writer or reader that
    // dropped what XML cannot carry would give fewer.
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("MEMO"))->AsString().size(), 6);
    loaded.RecNo(4);
    EXPECT_FALSE(loaded.FieldByName(QStringLiteral("BLOB"))->IsNull());   // empty, not null
    EXPECT_TRUE(loaded.FieldByName(QStringLiteral("BLOB"))->AsBytes().isEmpty());
}

// Loads the same file three ways: into matching fields, into a subset in another order, and into a
// field the packet lacks.
TEST(DataPacket, SaveToFileAndLoadIntoDeclaredFields) {
    // Removes the directory and the saved packet when the test ends, also after a failed
    // assertion.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("packet.xml"));
    SClientDataSet source;
    declare(source);
    source.CreateDataSet();
    fill(source);
    source.SaveToFile(path);

    SClientDataSet loaded;
    declare(loaded);
    loaded.LoadFromFile(path);
    expectSame(source, loaded);

    SClientDataSet narrower;   // a declared subset: only those fields are exposed
    narrower.AddField(QStringLiteral("MEMO"), ftMemo);
    narrower.AddField(QStringLiteral("I16"), ftSmallint);
    narrower.LoadFromFile(path);
    ASSERT_EQ(narrower.FieldCount(), 2);
    // Fields are matched by name and keep the declared order: I16 is first in the packet but
    // second here. The load leaves the first record current, whose value is -32768.
    EXPECT_EQ(narrower.Fields(1)->AsInteger(), -32768);

    SClientDataSet wrong;
    wrong.AddField(QStringLiteral("TEX_EROR"), ftMemo);
    try {
        wrong.LoadFromFile(path);
        // FAIL() leaves the test at once, so the checks on the closed data set are not reached
        // after a load that should have failed.
        FAIL() << "loaded a packet without the declared field";
    } catch (const rt::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'TEX_EROR' not found"));
    }
    EXPECT_FALSE(wrong.Active());
    // A file that cannot be opened raises the I/O error type, not the database error used for a
    // packet with unsuitable content.
    EXPECT_THROW(wrong.LoadFromFile(dir.filePath(QStringLiteral("missing.xml"))), rt::EInOutError);
}

// Column names become attribute names of a ROW, but parentheses, an asterisk or a space are not
// allowed there, and names beginning with "xml" are reserved. The sample below shows the way
// round: COUNT(*), column 2, is written as _2_ and its real name is kept in fieldname.
TEST(DataPacket, FieldNamesThatAreNoXmlNames) {
    DataPacket p({TFieldDef{QStringLiteral("COUNT(*)"), ftLargeint}, TFieldDef{QStringLiteral("xmlA"), ftString, 3},
                  TFieldDef{QStringLiteral("Nombre Cuenta"), ftMemo}});
    RowStore::Builder b(p.Rows);
    b.setInt(0, 5);
    b.setText(1, u"abc");
    b.setText(2, u"x");
    p.Rows.append(b);
    const DataPacket back = readXmlPacket(writeXmlPacket(p));
    // Must stop the test on a mismatch, since the lines after it index into Fields.
    ASSERT_EQ(back.Fields.size(), 3u);
    EXPECT_EQ(back.Fields[0].Name, QStringLiteral("COUNT(*)"));
    EXPECT_EQ(back.Fields[2].Name, QStringLiteral("Nombre Cuenta"));
    EXPECT_EQ(back.Rows.intAt(0, 0), 5);
    EXPECT_EQ(back.Rows.textAt(0, 2), QStringLiteral("x"));
}

// The packet format, pinned by a sample: the writer must produce exactly these bytes and
// the reader must take them back, so neither can drift with the other.
const char kSample[] = R"xml(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="1">
<METADATA><FIELDS>
<FIELD attrname="COD_EMPR" fieldtype="Smallint"/>
<FIELD attrname="NOM_CUEN" fieldtype="String" WIDTH="60" required="true"/>
<FIELD attrname="_2_" fieldname="COUNT(*)" fieldtype="Largeint"/>
<FIELD attrname="VAL_TRAN" fieldtype="Float"/>
<FIELD attrname="FEC_PROC" fieldtype="DateTime"/>
<FIELD attrname="IND_ACTI" fieldtype="Boolean"/>
<FIELD attrname="LOGO" fieldtype="Blob"/>
</FIELDS></METADATA>
<ROWDATA>
<ROW COD_EMPR="1" NOM_CUEN="Caja &quot;general&quot; &amp; &lt;b&gt;&#9;Año&#13;&#10;" _2_="-5" VAL_TRAN="0.1" FEC_PROC="2020-10-31 10:30:15" IND_ACTI="true" LOGO="AP8="/>
<ROW COD_EMPR="2" VAL_TRAN="-2.5e-07" FEC_PROC="0.14285714285714285" IND_ACTI="false"><V n="NOM_CUEN" enc="utf16le-base64">QQABAEIA</V></ROW>
<ROW NOM_CUEN=""/>
</ROWDATA>
</DATAPACKET>
)xml";

// Builds the sample's three rows by hand, compares the written bytes, then reads the sample
// itself. Tab and line breaks stand as character references because an XML parser turns raw ones
// in an attribute into spaces. The text with a control character cannot be an attribute at all and
// goes into a V element.
TEST(DataPacket, FormatStandsAsTheSampleShows) {
    const QString caja = QStringLiteral("Caja \"general\" & <b>\tAño\r\n");
    const QString control = QStringLiteral("A") + QChar(1) + QStringLiteral("B");
    const rt::TDateTime fecha = rt::EncodeDate(2020, 10, 31) + rt::EncodeTime(10, 30, 15, 0);

    // The order of the definitions fixes the column numbers used by the builder calls and by the
    // reads further down.
    DataPacket p({TFieldDef{QStringLiteral("COD_EMPR"), ftSmallint}, TFieldDef{QStringLiteral("NOM_CUEN"), ftString, 60, true},
                  TFieldDef{QStringLiteral("COUNT(*)"), ftLargeint}, TFieldDef{QStringLiteral("VAL_TRAN"), ftFloat},
                  TFieldDef{QStringLiteral("FEC_PROC"), ftDateTime}, TFieldDef{QStringLiteral("IND_ACTI"), ftBoolean},
                  TFieldDef{QStringLiteral("LOGO"), ftBlob}});
    RowStore::Builder b(p.Rows);
    b.reset();
    b.setInt(0, 1);
    b.setText(1, caja);
    b.setInt(2, -5);
    b.setFloat(3, 0.1);
    // Date-time columns are stored as a double, hence setFloat. This moment falls on a whole
    // second and is written as calendar text; 1/7 of a day in the next row is written as a plain
    // number, so no digits are lost.
    b.setFloat(4, fecha);
    b.setBool(5, true);
    // The length is passed because the first byte is zero and would end a C string.
    b.setBytes(6, "\x00\xff", 2);
    p.Rows.append(b);
    b.reset();
    // Columns 2 and 6 are not set in this row. They stay null, and the writer leaves their
    // attributes out.
    b.setInt(0, 2);
    b.setText(1, control);
    b.setFloat(3, -2.5e-7);
    b.setFloat(4, 1.0 / 7.0);   // not a whole millisecond
    b.setBool(5, false);
    p.Rows.append(b);
    b.reset();
    // Only the empty text is set, so the row keeps a single attribute, NOM_CUEN="". That is what
    // separates an empty text from a null one.
    b.setText(1, u"");
    p.Rows.append(b);
    // A comparison of the whole text, so attribute order, line breaks and number format are all
    // part of what is pinned.
    EXPECT_EQ(writeXmlPacket(p), QByteArray(kSample));

    const DataPacket back = readXmlPacket(QByteArray(kSample));
    ASSERT_EQ(back.Fields.size(), 7u);
    EXPECT_EQ(back.Fields[1].Name, QStringLiteral("NOM_CUEN"));
    EXPECT_EQ(back.Fields[1].DataType, ftString);
    EXPECT_EQ(back.Fields[1].Size, 60);
    EXPECT_TRUE(back.Fields[1].Required);
    EXPECT_FALSE(back.Fields[0].Required);
    EXPECT_EQ(back.Fields[2].Name, QStringLiteral("COUNT(*)"));
    EXPECT_EQ(back.Fields[2].DataType, ftLargeint);
    EXPECT_EQ(back.Fields[6].DataType, ftBlob);
    const RowStore& r = back.Rows;
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.intAt(0, 0), 1);
    EXPECT_EQ(r.textAt(0, 1), caja);
    EXPECT_EQ(r.intAt(0, 2), -5);
    EXPECT_EQ(r.floatAt(0, 3), 0.1);
    EXPECT_EQ(r.floatAt(0, 4), fecha);
    EXPECT_TRUE(r.boolAt(0, 5));
    EXPECT_EQ(r.bytesAt(0, 6), QByteArray("\x00\xff", 2));
    EXPECT_EQ(r.textAt(1, 1), control);
    EXPECT_TRUE(r.isNull(1, 2));
    EXPECT_EQ(r.floatAt(1, 3), -2.5e-7);
    EXPECT_EQ(r.floatAt(1, 4), 1.0 / 7.0);
    EXPECT_FALSE(r.boolAt(1, 5));
    EXPECT_TRUE(r.isNull(1, 6));
    // The columns left unset in the third row; column 1 is missing from the list because it holds
    // the empty text.
    for (int c : {0, 2, 3, 4, 5, 6}) EXPECT_TRUE(r.isNull(2, c)) << c;
    EXPECT_FALSE(r.isNull(2, 1));   // empty, not null
    EXPECT_EQ(r.textAt(2, 1), QString());
}

TEST(DataPacket, BadPacketsAreRejectedWithAReason) {
    // Six packets, as adjacent literals join into one: text that is no XML, a wrong root, an
    // unknown field type, a value that is no integer, a row attribute without a field, and a ROW
    // that is not closed. The last three have valid field definitions, so they fail only at the
    // rows.
    const char* bad[] = {
        "not xml at all",
        "<OTHER/>",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"Nonsense\"/></FIELDS></METADATA></DATAPACKET>",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"Integer\"/></FIELDS></METADATA>"
        "<ROWDATA><ROW A=\"12x\"/></ROWDATA></DATAPACKET>",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"Integer\"/></FIELDS></METADATA>"
        "<ROWDATA><ROW B=\"1\"/></ROWDATA></DATAPACKET>",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"Integer\"/></FIELDS></METADATA>"
        "<ROWDATA><ROW A=\"1\"></ROWDATA></DATAPACKET>",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A new data set for each packet, so the check that it stayed closed cannot be influenced
        // by the case before.
        SClientDataSet cds;
        try {
            cds.setXMLData(QString::fromUtf8(text));
            // Does not end the test, so the remaining packets are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const rt::EDatabaseError& e) {
            // Only the prefix is compared; the reason behind it differs from case to case.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid data packet: "))) << e.what();
        }
        EXPECT_FALSE(cds.Active());
    }
}

} // namespace
