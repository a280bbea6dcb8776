// The data-set framework on in-memory client data sets: fields, states, navigation,
// calculated fields, filters, Locate and the data-source notifications.

#include "DbFixture.h"

#include "data/SClientDataSet.h"
#include "data/SDataSource.h"

#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace data;

namespace {

// A small table: code (16-bit), name (text 10), amount (float), day (date-time).
class MemTable : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so tests may change or empty the table
    // freely. The component name is set because error messages on the data set begin with it.
    // Names "dos" and "Dos" differ in letter case alone, which the filter and Locate tests use.
    void SetUp() override {
        cds.Name(QStringLiteral("CdsTest"));
        cds.AddField(QStringLiteral("COD"), ftSmallint).DisplayLabel(QStringLiteral("Código"));
        cds.AddField(QStringLiteral("NOM"), ftString, 10);
        cds.AddField(QStringLiteral("VAL"), ftFloat);
        cds.AddField(QStringLiteral("DIA"), ftDateTime);
        cds.CreateDataSet();
        add(1, QStringLiteral("uno"), 10.5, rt::EncodeDate(2024, 1, 31));
        add(2, QStringLiteral("dos"), 20, rt::EncodeDate(2024, 2, 1));
        add(3, QStringLiteral("tres"), -5, rt::EncodeDate(2024, 2, 2));
        add(4, QStringLiteral("Dos"), 0, rt::EncodeDate(2024, 2, 3));
        // The appends leave record 4 current; tests start from record 1.
        cds.First();
    }
    // Appends and posts one record, which becomes the current one. Post puts the data set back in
    // browse state.
    void add(int cod, const QString& nom, double val, rt::TDateTime dia) {
        cds.Append();
        cds.FieldByName(QStringLiteral("COD"))->AsInteger(cod);
        cds.FieldByName(QStringLiteral("NOM"))->AsString(nom);
        cds.FieldByName(QStringLiteral("VAL"))->AsFloat(val);
        cds.FieldByName(QStringLiteral("DIA"))->AsDateTime(dia);
        cds.Post();
    }
    // Collects the codes of the visible records in order. It moves the cursor and leaves it at
    // Eof, so tests that need a position set it again afterwards. The lower-case name also
    // exercises field lookup without regard to case.
    std::vector<int> codes() {
        std::vector<int> out;
        for (cds.First(); !cds.Eof(); cds.Next()) out.push_back(cds.FieldByName(QStringLiteral("cod"))->AsInteger());
        return out;
    }
    SClientDataSet cds;
};

TEST_F(MemTable, FieldsKeepDeclarationOrderAndMetadata) {
    ASSERT_EQ(cds.FieldCount(), 4);
    EXPECT_EQ(cds.Fields(0)->FieldName(), QStringLiteral("COD"));
    EXPECT_EQ(cds.Fields(0)->DisplayLabel(), QStringLiteral("Código"));
    // Without a label of its own a field shows its name.
    EXPECT_EQ(cds.Fields(1)->DisplayLabel(), QStringLiteral("NOM"));
    EXPECT_EQ(cds.Fields(1)->Size(), 10);
    EXPECT_EQ(cds.Fields(3)->DataType(), ftDateTime);
    EXPECT_EQ(cds.FindField(QStringLiteral("nom")), cds.Fields(1));
    // FindField answers a missing name with nullptr, where FieldByName throws.
    EXPECT_EQ(cds.FindField(QStringLiteral("NOPE")), nullptr);
    EXPECT_EQ(qvtest::errorMessage([&] { cds.FieldByName(QStringLiteral("NOPE")); }), QStringLiteral("Field 'NOPE' not found"));
    // Valid positions are 0 to 3 here; one past the end throws instead of returning null.
    EXPECT_THROW(cds.Fields(4), rt::EListError);
}

TEST_F(MemTable, NavigationAndCounts) {
    EXPECT_EQ(cds.RecordCount(), 4);
    EXPECT_TRUE(cds.Bof());
    EXPECT_EQ(cds.RecNo(), 1);
    cds.Last();
    // Last() sets Eof by itself, with the last record still current; no further Next() is needed.
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.RecNo(), 4);
    cds.Prior();
    EXPECT_EQ(cds.FieldByName(QStringLiteral("COD"))->AsInteger(), 3);
    // From record 3 only two steps back are possible, so MoveBy returns -2, the distance really
    // moved, and sets Bof.
    EXPECT_EQ(cds.MoveBy(-10), -2);
    EXPECT_TRUE(cds.Bof());
    cds.RecNo(2);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("dos"));
    EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3, 4}));
    cds.EmptyDataSet();
    EXPECT_TRUE(cds.IsEmpty());
    // An emptied table stays open: it is at both ends at once, and its fields read as null instead
    // of throwing.
    EXPECT_TRUE(cds.Eof() && cds.Bof());
    EXPECT_TRUE(cds.FieldByName(QStringLiteral("COD"))->IsNull());
    cds.Close();
    // After Close even a move is refused, with the component name in front of the message.
    EXPECT_EQ(qvtest::errorMessage([&] { cds.First(); }), QStringLiteral("CdsTest: Cannot perform this operation on a closed dataset"));
}

TEST_F(MemTable, EditInsertDeleteCancel) {
    cds.RecNo(2);
    cds.Edit();
    EXPECT_EQ(cds.State(), dsEdit);
    cds.FieldByName(QStringLiteral("NOM"))->AsString(QStringLiteral("DOS!"));
    // Cancel drops the pending change, so the field reads the stored text again.
    cds.Cancel();
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("dos"));

    cds.Edit();
    cds.FieldByName(QStringLiteral("NOM"))->AsString(QStringLiteral("DOS!"));
    cds.Next();   // moving posts the edit, as the platform does
    cds.RecNo(2);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("DOS!"));

    cds.Insert();   // before record 2
    cds.FieldByName(QStringLiteral("COD"))->AsInteger(9);
    cds.Post();
    // The new record takes position 2 and pushes the old one to 3.
    EXPECT_EQ(cds.RecNo(), 2);
    EXPECT_EQ(codes(), (std::vector<int>{1, 9, 2, 3, 4}));

    // Needed because codes() left the cursor at the end. Record 5 holds code 4.
    cds.RecNo(5);
    cds.Delete();
    // Deleting the last record makes the one before it current.
    EXPECT_EQ(cds.RecNo(), 4);
    cds.First();
    cds.Delete();
    // Deleting any other record brings the following one into its place: code 1 goes and code 9
    // becomes current.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("COD"))->AsInteger(), 9);
    EXPECT_EQ(codes(), (std::vector<int>{9, 2, 3}));

    // The data set is back in browse state, where both writing a field and posting are refused.
    EXPECT_EQ(qvtest::errorMessage([&] { cds.FieldByName(QStringLiteral("COD"))->AsInteger(5); }),
              QStringLiteral("CdsTest: Dataset not in edit or insert mode"));
    EXPECT_EQ(qvtest::errorMessage([&] { cds.Post(); }), QStringLiteral("CdsTest: Dataset not in edit or insert mode"));
}

TEST_F(MemTable, FieldValuesAreTypedCutAndRangeChecked) {
    cds.Append();
    TField* nom = cds.FieldByName(QStringLiteral("NOM"));
    nom->AsString(QStringLiteral("un nombre demasiado largo"));
    // The text is cut to the field's 10 characters without an error, and the space in tenth place
    // is kept.
    EXPECT_EQ(nom->AsString(), QStringLiteral("un nombre "));
    TField* cod = cds.FieldByName(QStringLiteral("COD"));
    // A number too large for 16 bits is refused, not cut: keeping the low 16 bits would silently
    // store 4464.
    EXPECT_EQ(qvtest::errorMessage([&] { cod->AsInteger(70000); }),
              QStringLiteral("70000 is not a valid value for field 'COD'. The allowed range is -32768 to 32767"));
    cod->AsString(QStringLiteral("-32768"));
    // Text is converted on assignment, so the value comes back with the field's own type.
    EXPECT_EQ(cod->AsVariant().Type(), rt::VarType::SmallInt);
    EXPECT_EQ(cod->AsFloat(), -32768.0);
    EXPECT_THROW(cod->AsString(QStringLiteral("abc")), rt::EConvertError);
    cod->AsString(QString());   // empty text clears a number
    EXPECT_TRUE(cod->IsNull());
    // A null number reads as 0 or as empty text; IsNull() or the variant is needed to tell it from
    // a real zero.
    EXPECT_EQ(cod->AsInteger(), 0);
    EXPECT_EQ(cod->AsString(), QString());
    EXPECT_TRUE(cod->AsVariant().IsNull());
    TField* val = cds.FieldByName(QStringLiteral("VAL"));
    val->Value(rt::Variant(QStringLiteral("2.5")));
    EXPECT_EQ(val->AsFloat(), 2.5);
    // A tie goes to the even neighbour, so 2.5 gives 2, where rounding half up would give 3.
    EXPECT_EQ(val->AsInteger(), 2);   // banker's rounding
    TField* dia = cds.FieldByName(QStringLiteral("DIA"));
    dia->AsString(QStringLiteral("2024-03-04 05:06:07"));
    EXPECT_EQ(dia->AsDateTime(), rt::EncodeDate(2024, 3, 4) + rt::EncodeTime(5, 6, 7, 0));
    EXPECT_EQ(qvtest::errorMessage([&] { dia->AsBoolean(); }), QStringLiteral("Cannot access field 'DIA' as type Boolean"));
    // Drops the unfinished record that Append started.
    cds.Cancel();
}

TEST_F(MemTable, RequiredFieldRefusesPost) {
    // Uses a table of its own, as no field of the fixture is required. It has no name, and the
    // message names the field alone.
    SClientDataSet t;
    t.AddField(QStringLiteral("A"), ftInteger).Required(true);
    t.CreateDataSet();
    t.Append();
    EXPECT_EQ(qvtest::errorMessage([&] { t.Post(); }), QStringLiteral("Field 'A' must have a value"));
    // A refused Post keeps the record in insert state with its values, so the caller can fill the
    // missing field and post again, as the next lines do.
    EXPECT_EQ(t.State(), dsInsert);
    t.FieldByName(QStringLiteral("A"))->AsInteger(1);
    t.Post();
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(MemTable, FilterExpressions) {
    // One filter text and the codes that must stay visible under it, in record order.
    struct Case {
        const char* filter;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"COD > 1", {2, 3, 4}},
        {"cod >= 2 AND cod <= 3", {2, 3}},
        {"NOM = 'dos'", {2}},                    // exact, letter case included
        {"NOM <> 'dos' and VAL < 1", {3, 4}},
        {"VAL = 10.5", {1}},
        {"DIA > '2024-02-01'", {3, 4}},          // a date literal compares with the date-time
        {"COD = 1 OR (COD = 4 AND NOT VAL > 0)", {1, 4}},
        {"NOM = 'it''s'", {}},
        {"", {1, 2, 3, 4}},
    };
    // Switched on before the loop, so each new filter text takes effect as soon as it is set. In
    // the cases, NOT covers the whole comparison after it: record 4 has VAL 0, VAL > 0 is false,
    // and the record passes. Record 2 lies exactly at midnight of 2024-02-01, so > leaves it out.
    // A doubled quote stands for one quote inside a text, and an empty filter lets all records
    // pass.
    cds.Filtered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        cds.Filter(QString::fromUtf8(c.filter));
        EXPECT_EQ(codes(), c.codes);
        // RecordCount counts the visible records, not the stored ones.
        EXPECT_EQ(cds.RecordCount(), int(c.codes.size()));
    }
    cds.Filter(QStringLiteral("COD > 2"));
    // Switching the filter off keeps its text, so switching it on again restores the same
    // selection.
    cds.Filtered(false);
    EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3, 4}));
    cds.Filtered(true);
    EXPECT_EQ(codes(), (std::vector<int>{3, 4}));
    // Filter text is checked when it is set, so unknown fields and broken syntax throw here and
    // not at the next move.
    EXPECT_EQ(qvtest::errorMessage([&] { cds.Filter(QStringLiteral("XXX = 1")); }), QStringLiteral("Field 'XXX' not found"));
    EXPECT_TRUE(qvtest::errorMessage([&] { cds.Filter(QStringLiteral("COD = ")); }).startsWith(QStringLiteral("Invalid filter expression 'COD = '")));
    EXPECT_EQ(codes(), (std::vector<int>{3, 4}));   // a rejected filter leaves the old one

    // A record posted while filtered is visible only when it passes.
    cds.Append();
    // Code 0 fails COD > 2, so the record is stored but does not show up.
    cds.FieldByName(QStringLiteral("COD"))->AsInteger(0);
    cds.Post();
    EXPECT_EQ(codes(), (std::vector<int>{3, 4}));
}

// Locate takes field names separated by semicolons and, for several of them, an array with one
// value per name in the same order. All must match in the same record.
TEST_F(MemTable, LocateOnOneAndSeveralKeys) {
    EXPECT_TRUE(cds.Locate(QStringLiteral("COD"), rt::Variant(int32_t(3))));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("tres"));
    EXPECT_TRUE(cds.Locate(QStringLiteral("NOM;COD"), rt::VarArrayOf({QStringLiteral("Dos"), int32_t(4)})));
    EXPECT_EQ(cds.RecNo(), 4);
    // Both values exist in the table, but in different records, so there is no match.
    EXPECT_FALSE(cds.Locate(QStringLiteral("NOM;COD"), rt::VarArrayOf({QStringLiteral("Dos"), int32_t(2)})));
    EXPECT_EQ(cds.RecNo(), 4);   // not found: stays put
    EXPECT_FALSE(cds.Locate(QStringLiteral("NOM"), rt::Variant(QStringLiteral("DOS"))));
    EXPECT_TRUE(cds.Locate(QStringLiteral("NOM"), rt::Variant(QStringLiteral("DOS")), loCaseInsensitive));
    // Record 4, "Dos", is current and would match as well, yet the earlier "dos" in record 2 is
    // found.
    EXPECT_EQ(cds.RecNo(), 2);
    // With loPartialKey the key needs to match only the start of the text: "tr" finds "tres".
    EXPECT_TRUE(cds.Locate(QStringLiteral("NOM"), rt::Variant(QStringLiteral("tr")), loPartialKey));
    EXPECT_TRUE(cds.Locate(QStringLiteral("VAL"), rt::Variant(int32_t(20))));   // integer key, float field
    // The key is not rounded to the field's type; otherwise 2.5 would become 2 and wrongly find a
    // record.
    EXPECT_FALSE(cds.Locate(QStringLiteral("COD"), rt::Variant(2.5)));
    EXPECT_TRUE(cds.Locate(QStringLiteral("DIA"), rt::Variant::FromDateTime(rt::EncodeDate(2024, 2, 2))));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("COD"))->AsInteger(), 3);
    // Only visible records are searched.
    cds.Filter(QStringLiteral("COD > 3"));
    cds.Filtered(true);
    // Code 3 is in the table but hidden by the filter.
    EXPECT_FALSE(cds.Locate(QStringLiteral("COD"), rt::Variant(int32_t(3))));
    // An unknown key field is an error, not a search without result.
    EXPECT_EQ(qvtest::errorMessage([&] { cds.Locate(QStringLiteral("COD;XX"), rt::VarArrayOf({1, 2})); }), QStringLiteral("Field 'XX' not found"));
}

TEST_F(MemTable, LocateFindsNullKeys) {
    cds.Append();
    cds.FieldByName(QStringLiteral("COD"))->AsInteger(7);
    cds.Post();
    // The new record has a code and nothing else, so its name is null. A null key matches a null
    // field rather than nothing.
    EXPECT_TRUE(cds.Locate(QStringLiteral("NOM"), rt::Variant::Null()));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("COD"))->AsInteger(), 7);
}

// Calculated fields: filled whenever a record becomes current; an error reaches the move.
class CalcFields : public ::testing::Test {
protected:
    // Sets the handler before the table is created, so it is in place for the first record. The
    // three records hold the codes 100, 200 and 300.
    void SetUp() override {
        cds.AddField(QStringLiteral("COD"), ftInteger);
        // Width 3 is chosen so that the handler's text is too long and the cut can be seen.
        cds.AddField(QStringLiteral("DOBLE"), ftString, 3, fkCalculated);
        // Fills DOBLE from the current record. It runs in state dsCalcFields, in which the
        // calculated field may be written although the data set is not being edited. The thrown
        // error stands for a lookup that fails inside a handler.
        cds.OnCalcFields = [this](TDataSet* ds) {
            ++calls;
            EXPECT_EQ(ds->State(), dsCalcFields);
            const int cod = ds->FieldByName(QStringLiteral("COD"))->AsInteger();
            if (cod == failOn) throw rt::EDatabaseError(QStringLiteral("lookup failed"));
            ds->FieldByName(QStringLiteral("DOBLE"))->AsString(QString::number(cod * 2) + QStringLiteral("xyz"));
        };
        cds.CreateDataSet();
        for (int i = 1; i <= 3; ++i) {
            cds.Append();
            cds.FieldByName(QStringLiteral("COD"))->AsInteger(i * 100);
            cds.Post();
        }
    }
    QString calc() { return cds.FieldByName(QStringLiteral("DOBLE"))->AsString(); }
    SClientDataSet cds;
    int calls = 0;
    // No record has code -1, so the handler does not fail until a test sets another value.
    int failOn = -1;
};

TEST_F(CalcFields, ComputedOnEveryMoveAndCutToWidth) {
    // The handler already ran while SetUp filled the table; the count starts again here.
    calls = 0;
    cds.First();
    EXPECT_EQ(calc(), QStringLiteral("200"));   // "200xyz" cut to 3
    cds.Next();
    EXPECT_EQ(calc(), QStringLiteral("400"));
    EXPECT_TRUE(cds.Locate(QStringLiteral("COD"), rt::Variant(int32_t(300))));
    EXPECT_EQ(calc(), QStringLiteral("600"));
    // Three moves, three calls. Locate searches without running the handler for the records it
    // passes over.
    EXPECT_EQ(calls, 3);
    // Outside the handler a calculated field is as read-only as any other in browse state.
    EXPECT_EQ(qvtest::errorMessage([&] { cds.FieldByName(QStringLiteral("DOBLE"))->AsString(QStringLiteral("x")); }),
              QStringLiteral("Dataset not in edit or insert mode"));
}

TEST_F(CalcFields, ErrorReachesTheMove) {
    failOn = 200;
    cds.First();
    // Record 2 holds code 200, so its calculation throws and the error comes out of Next() to the
    // caller.
    EXPECT_EQ(qvtest::errorMessage([&] { cds.Next(); }), QStringLiteral("lookup failed"));
    EXPECT_EQ(cds.RecNo(), 2);            // the move happened
    EXPECT_EQ(cds.State(), dsBrowse);
    // The failed record must not show the "200" left from record 1. The state is back to browse as
    // well, so the next move works normally.
    EXPECT_TRUE(cds.FieldByName(QStringLiteral("DOBLE"))->IsNull());
    cds.Next();
    EXPECT_EQ(calc(), QStringLiteral("600"));
    failOn = 100;
    EXPECT_EQ(qvtest::errorMessage([&] { cds.First(); }), QStringLiteral("lookup failed"));
}

// What a grid reads: any visible record without moving; a calculated field has a value on
// the current record only; outside the records, null.
TEST_F(CalcFields, ValueAtReadsAnyRecordWithoutMoving) {
    cds.RecNo(2);
    calls = 0;
    // The first argument is a record position from 1, the second a field position from 0.
    EXPECT_EQ(cds.valueAt(1, 0).AsInteger(), 100);
    EXPECT_EQ(cds.valueAt(3, 0).AsInteger(), 300);
    EXPECT_EQ(cds.valueAt(2, 1).AsString(), QStringLiteral("400"));
    // Column 1 is the calculated field, and record 3 is not current, so there is no value for it.
    EXPECT_TRUE(cds.valueAt(3, 1).IsNull());
    EXPECT_TRUE(cds.valueAt(0, 0).IsNull());
    EXPECT_TRUE(cds.valueAt(4, 0).IsNull());
    // A record out of range reads as null, but a field position out of range throws.
    EXPECT_THROW(cds.valueAt(1, 2), rt::EListError);
    EXPECT_EQ(cds.RecNo(), 2);
    // Reading other records must not run the handler; a grid repaint would otherwise set off a
    // calculation per cell.
    EXPECT_EQ(calls, 0);

    cds.Edit();   // the current record reads as edited
    cds.FieldByName(QStringLiteral("COD"))->AsInteger(250);
    EXPECT_EQ(cds.valueAt(2, 0).AsInteger(), 250);
    cds.Cancel();

    cds.Filter(QStringLiteral("COD > 100"));   // positions count the visible records
    cds.Filtered(true);
    // With code 100 hidden, 200 is at position 1 and 300 at position 2, so position 3 is already
    // outside.
    EXPECT_EQ(cds.valueAt(2, 0).AsInteger(), 300);
    EXPECT_TRUE(cds.valueAt(3, 0).IsNull());
}

// Cancelling an append or an insert goes back to the record that was current.
TEST_F(CalcFields, CancelledInsertReturnsToTheCurrentRecord) {
    // Append and Insert place the new record differently, but after Cancel both must come back to
    // record 2.
    for (bool append : {true, false}) {
        SCOPED_TRACE(append ? "Append" : "Insert");
        cds.RecNo(2);
        append ? cds.Append() : cds.Insert();
        cds.FieldByName(QStringLiteral("COD"))->AsInteger(999);
        cds.Cancel();
        EXPECT_EQ(cds.RecordCount(), 3);
        EXPECT_EQ(cds.RecNo(), 2);
        EXPECT_EQ(cds.FieldByName(QStringLiteral("COD"))->AsInteger(), 200);
        // The calculated value must belong to record 2 again, not to the cancelled record with
        // code 999.
        EXPECT_EQ(calc(), QStringLiteral("400"));
    }
}

TEST_F(CalcFields, ErrorDuringOpenLeavesItClosed) {
    failOn = 100;
    // Reloads the table from its own packet. Opening makes record 1 current, whose code 100 makes
    // the handler fail, and the data set must end up closed instead of half open.
    EXPECT_EQ(qvtest::errorMessage([&] { cds.LoadFromPacket(cds.Data()); }), QStringLiteral("lookup failed"));
    EXPECT_FALSE(cds.Active());
}

TEST(DataSetEvents, OpenCloseScrollAndControls) {
    SClientDataSet cds;
    std::vector<std::string> events;
    cds.AfterOpen = [&](TDataSet* ds) { events.push_back("open:" + std::to_string(ds->RecordCount())); };
    cds.AfterClose = [&](TDataSet*) { events.push_back("close"); };
    cds.AfterScroll = [&](TDataSet* ds) { events.push_back("scroll:" + std::to_string(ds->RecNo())); };
    // Here the columns come from field definitions instead of AddField; CreateDataSet makes the
    // field objects from them.
    cds.FieldDefs().Add(QStringLiteral("A"), ftInteger);
    cds.CreateDataSet();
    EXPECT_EQ(cds.FieldCount(), 1);   // fields from the definitions
    for (int i = 0; i < 3; ++i) {
        cds.Append();
        cds.Fields(0)->AsInteger(i);
        cds.Post();
    }
    SDataSource source;
    source.DataSet(&cds);
    // The spies are attached after the records are in, so they count just the moves that follow.
    QSignalSpy scrolled(&source, &SDataSource::scrolled);
    QSignalSpy changed(&source, &SDataSource::dataSetChanged);
    cds.First();
    cds.Next();
    EXPECT_EQ(scrolled.count(), 2);
    cds.DisableControls();
    // Disabling nests: two calls need two EnableControls before the data source hears anything
    // again. Hence the counts are still unchanged after the first one.
    cds.DisableControls();
    cds.Next();
    cds.First();
    cds.EnableControls();
    EXPECT_EQ(scrolled.count(), 2);
    EXPECT_EQ(changed.count(), 0);
    cds.EnableControls();
    EXPECT_EQ(changed.count(), 1);   // one refresh when enabled again
    cds.Close();
    // The last four scroll entries, 1, 2, 3 and 1, are the moves First, Next, Next, First.
    // AfterScroll therefore fires while the controls are disabled too; only the signals of the
    // data source are held back.
    EXPECT_EQ(events, (std::vector<std::string>{"open:0", "scroll:0", "scroll:1", "scroll:2", "scroll:3", "scroll:1", "close"}));
}

TEST(DataSetEvents, DataSourceOutlivesDataSet) {
    SDataSource source;
    {
        SClientDataSet cds;
        source.DataSet(&cds);
    }
    // The data set was destroyed at the end of the inner block. The source must have dropped its
    // pointer by then, or it would point to freed memory.
    EXPECT_EQ(source.DataSet(), nullptr);
}

// Each step removes one obstacle and meets the next: no provider and no packet, then a provider
// name without a server. CreateDataSet needs neither of them, but it does need fields.
TEST(ClientDataSet, OpenWithoutProviderOrPacket) {
    SClientDataSet cds;
    cds.Name(QStringLiteral("CdsX"));
    EXPECT_EQ(qvtest::errorMessage([&] { cds.Open(); }), QStringLiteral("CdsX: Missing data provider or data packet"));
    cds.ProviderName = QStringLiteral("DtsP");
    EXPECT_EQ(qvtest::errorMessage([&] { cds.Open(); }), QStringLiteral("CdsX: Remote server not assigned"));
    EXPECT_EQ(qvtest::errorMessage([&] { cds.CreateDataSet(); }), QStringLiteral("CdsX: No fields defined. Cannot create dataset"));
    // None of the refused calls may leave the data set open.
    EXPECT_FALSE(cds.Active());
}

} // namespace

namespace {

TEST(Params, TypedSettersNamesAndNulls) {
    TParams params;
    params.CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"));
    params.CreateParam(ftUnknown, QStringLiteral("PST_COD_PROG"));
    // Parameter names, like field names, are found whatever their letter case.
    TParam* empresa = params.ParamByName(QStringLiteral("psm_cod_empr"));
    EXPECT_TRUE(empresa->IsNull());                 // never assigned
    // As with fields, a null reads as 0.
    EXPECT_EQ(empresa->AsInteger(), 0);
    // The text "12" is converted to the declared 16-bit type, unlike the untyped parameter below,
    // which adopts the type of what it is given.
    empresa->Value(rt::Variant(QStringLiteral("12")));   // a declared type stays
    EXPECT_EQ(empresa->DataType(), ftSmallint);
    EXPECT_EQ(empresa->AsSmallInt(), 12);
    EXPECT_EQ(qvtest::errorMessage([&] { empresa->AsSmallInt(40000); }),
              QStringLiteral("40000 is not a valid value for parameter 'PSM_COD_EMPR'. The allowed range is -32768 to 32767"));
    TParam& prog = params[1];
    prog.Value(rt::Variant(int32_t(5)));            // an untyped one takes the value's kind
    EXPECT_EQ(prog.DataType(), ftInteger);
    // The typed setters change the type even when one is already set: the parameter goes from
    // ftInteger to ftString, then to ftDate.
    prog.AsString(QStringLiteral("QNmPlimo"));
    EXPECT_EQ(prog.DataType(), ftString);
    prog.AsDate(rt::EncodeDate(2024, 5, 6));
    EXPECT_EQ(prog.DataType(), ftDate);
    prog.Clear();
    EXPECT_TRUE(prog.IsNull());
    EXPECT_EQ(qvtest::errorMessage([&] { params.ParamByName(QStringLiteral("PIN_RMT_LOGP")); }),
              QStringLiteral("Parameter 'PIN_RMT_LOGP' not found"));
    // Two parameters exist, so position 2 is the first one out of range.
    EXPECT_THROW(params[2], rt::EListError);
}

} // namespace
