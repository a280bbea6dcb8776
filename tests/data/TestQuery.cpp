// SQuery and SDatabase on both drivers: typing, bound values, parameters, dialect blocks,
// errors, statement reuse, type-mapping rules and cached updates.

#include "DbFixture.h"

#include "data/SProvider.h"
#include "data/SQuery.h"

#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace data;
using qvtest::DbTest;

namespace {

// Gives each test an empty table T with one column for each kind of value under test, and a query
// q already connected to it. Helper queries from query() work beside q on the same connection.
class QueryTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or a fatal failure inside the base SetUp ends just that function, so it has to be
        // looked for here before db is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The engine supplies its own type names for the date-time and blob columns. The lengths
        // 30 and 5 come back later as the field sizes of T and C.
        db->ExecSQL(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, I16 SMALLINT, I32 INTEGER, I64 BIGINT, "
                                   "F DOUBLE PRECISION, T VARCHAR(30), C CHAR(5), M TEXT, D %1, B %2, L BOOLEAN)")
                        .arg(dateTimeType(), blobType()));
        q.Connection = db.get();
        // The name is part of what is tested: the dataset's own errors are expected to start with
        // "QryTest: ".
        q.Name(QStringLiteral("QryTest"));
    }
    // The caller owns the query, which borrows the fixture's connection, so it must not outlive
    // db.
    std::unique_ptr<SQuery> query(const QString& sql) {
        auto r = std::make_unique<SQuery>();
        r->Connection = db.get();
        r->SQL = QStringList{sql};
        return r;
    }
    // Runs one statement object once for each id, with new values every time. The text is derived
    // from the id, so 20 gives "n20", which other tests count on; the columns not named stay null.
    void insertIds(std::initializer_list<int> ids) {
        auto ins = query(QStringLiteral("INSERT INTO T (ID, T) VALUES (:ID, :T)"));
        for (int id : ids) {
            ins->ParamByName(QStringLiteral("ID"))->AsInteger(id);
            ins->ParamByName(QStringLiteral("T"))->AsString(QStringLiteral("n%1").arg(id));
            ins->ExecSQL();
        }
    }
    SQuery q;
};

// Stores two rows of edge values and one row of nulls through typed parameters, then checks the
// field types and reads every value back with exact comparison.
TEST_P(QueryTest, ValuesRoundTripExactlyWithTheirTypes) {
    struct Case {
        int id;
        int16_t i16;
        int32_t i32;
        int64_t i64;
        double f;
        QString t;
        QString c;
        QString m;
        rt::TDateTime d;
        QByteArray b;
        bool l;
    };
    // Each ñ takes two bytes in UTF-8, so the text passes 10,000 bytes. The newline, quotes and
    // backslash at its end would be changed by any faulty escaping.
    const QString longText = QString(5000, QChar(0x00F1)) + QStringLiteral("\n\"'\\ end");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a detour through one would give
    // ...992. The lowest 32-bit value is written as a subtraction because 2147483648 alone does
    // not fit an int. The first blob needs its length of 6 because it starts with a zero byte; the
    // second is empty but not null.
    const Case cases[] = {
        {1, -32768, -2147483647 - 1, -9007199254740993LL, 0.1, QStringLiteral("Año ñandú"), QStringLiteral("ab"),
         longText, rt::EncodeDate(2024, 2, 29) + rt::EncodeTime(13, 14, 15, 123), QByteArray("\x00\x01\xfe\xff\\x", 6), true},
        {2, 32767, 2147483647, 9007199254740993LL, -1.5e-300, QStringLiteral("  blancos  "), QStringLiteral("abcde"),
         QStringLiteral("€ 𝄞 漢字"), rt::EncodeDate(1900, 1, 1), QByteArray(""), false},
    };
    // One statement serves both cases, so a value left over from the first row would show up in
    // the second.
    auto ins = query(QStringLiteral("INSERT INTO T (ID, I16, I32, I64, F, T, C, M, D, B, L) "
                                    "VALUES (:ID, :I16, :I32, :I64, :F, :T, :C, :M, :D, :B, :L)"));
    for (const Case& c : cases) {
        ins->ParamByName(QStringLiteral("ID"))->AsInteger(c.id);
        ins->ParamByName(QStringLiteral("I16"))->AsSmallInt(c.i16);
        ins->ParamByName(QStringLiteral("I32"))->AsInteger(c.i32);
        ins->ParamByName(QStringLiteral("I64"))->AsLargeInt(c.i64);
        ins->ParamByName(QStringLiteral("F"))->AsFloat(c.f);
        ins->ParamByName(QStringLiteral("T"))->AsString(c.t);
        ins->ParamByName(QStringLiteral("C"))->AsString(c.c);
        ins->ParamByName(QStringLiteral("M"))->AsString(c.m);
        ins->ParamByName(QStringLiteral("D"))->AsDateTime(c.d);
        ins->ParamByName(QStringLiteral("B"))->AsBlob(c.b);
        ins->ParamByName(QStringLiteral("L"))->AsBoolean(c.l);
        ins->ExecSQL();
        EXPECT_EQ(ins->RowsAffected(), 1);
    }
    // A row whose parameters were never assigned holds nulls.
    auto nulls = query(QStringLiteral("INSERT INTO T (ID, I16, T, D, B) VALUES (3, :I16, :T, :D, :B)"));
    nulls->ExecSQL();

    q.SQL = QStringList{QStringLiteral("SELECT ID, I16, I32, I64, F, T, C, M, D, B, L FROM T ORDER BY ID")};
    q.Open();
    struct Type {
        const char* name;
        TFieldType type;
        int size;
    };
    // Both engines must report the same type for a column, whatever they call it themselves. Size
    // is nonzero just for the two columns declared with a length.
    const Type types[] = {{"ID", ftInteger, 0}, {"I16", ftSmallint, 0}, {"I32", ftInteger, 0}, {"I64", ftLargeint, 0},
                          {"F", ftFloat, 0},    {"T", ftString, 30},    {"C", ftFixedChar, 5}, {"M", ftMemo, 0},
                          {"D", ftDateTime, 0}, {"B", ftBlob, 0},       {"L", ftBoolean, 0}};
    for (const Type& t : types) {
        SCOPED_TRACE(t.name);
        const TField* f = q.FieldByName(QString::fromUtf8(t.name));
        EXPECT_EQ(f->DataType(), t.type);
        EXPECT_EQ(f->Size(), t.size);
    }
    // Stops the test here if a row is missing, since the loops below advance the cursor without
    // checking for the end.
    ASSERT_EQ(q.RecordCount(), 3);
    // Open leaves the cursor on the first row, and ORDER BY ID puts the rows in the order of the
    // cases. Each pass ends with Next, so after two passes the cursor stands on row 3, the one
    // with nulls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsInteger(), c.id);
        EXPECT_EQ(q.FieldByName(QStringLiteral("I16"))->AsInteger(), c.i16);
        // The variant must keep the narrow type as well; comparing the number alone would not
        // notice a widening to a larger integer.
        EXPECT_EQ(q.FieldByName(QStringLiteral("I16"))->AsVariant().Type(), rt::VarType::SmallInt);
        EXPECT_EQ(q.FieldByName(QStringLiteral("I32"))->AsInteger(), c.i32);
        EXPECT_EQ(q.FieldByName(QStringLiteral("I64"))->AsLargeInt(), c.i64);
        // Exact equality is meant: 0.1 and -1.5e-300 must survive the trip without losing a digit.
        EXPECT_EQ(q.FieldByName(QStringLiteral("F"))->AsFloat(), c.f);
        EXPECT_EQ(q.FieldByName(QStringLiteral("T"))->AsString(), c.t);   // no padding added
        // A fixed column keeps what the database gives: PostgreSQL pads CHAR(n).
        EXPECT_EQ(q.FieldByName(QStringLiteral("C"))->AsString(),
                  qvtest::perEngine<bool>(engine(), {{"SQLite", false}, {"PG", true}}) ? c.c.leftJustified(5) : c.c);
        EXPECT_EQ(q.FieldByName(QStringLiteral("M"))->AsString(), c.m);
        EXPECT_EQ(q.FieldByName(QStringLiteral("D"))->AsDateTime(), c.d);
        EXPECT_EQ(q.FieldByName(QStringLiteral("B"))->AsBytes(), c.b);
        // Matters for the second case, whose blob has no bytes: it must not turn into a null.
        EXPECT_FALSE(q.FieldByName(QStringLiteral("B"))->IsNull());
        EXPECT_EQ(q.FieldByName(QStringLiteral("L"))->AsBoolean(), c.l);
        q.Next();
    }
    // These are read from row 3. I16, T, D and B had parameters without a value, while L was not
    // named in the INSERT at all.
    for (const char* name : {"I16", "T", "D", "B", "L"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(q.FieldByName(QString::fromUtf8(name))->IsNull());
    }
}

// Texts are copied a word at a time and date-times parsed once per run of equal texts: every
// length around a word, a non-ASCII character at the start, middle or end, and date-times
// that repeat, change in their last digit and come back.
TEST_P(QueryTest, TextsOfEveryLengthAndRepeatedDateTimesReadBack) {
    // Length 0 gives one text and each of the nine others gives seven, the plain one and two
    // characters at three positions, so 64 rows are written.
    std::vector<QString> texts;
    for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 24, 29}) {
        QString ascii;
        // Neighbouring letters differ, so a word copied to the wrong place changes the text. At
        // length 29 the alphabet starts again at position 26.
        for (int k = 0; k < n; ++k) ascii += QChar(u'a' + k % 26);
        texts.push_back(ascii);
        if (n == 0) continue;
        // For length 9 the positions are 0, 4 and 8; for length 1 all three are 0. In UTF-8 ñ
        // takes two bytes and € three, so the byte length also moves past the word boundary: 8
        // characters with one € are 10 bytes.
        for (qsizetype at : {qsizetype(0), qsizetype(n / 2), qsizetype(n - 1)}) {
            texts.push_back(QString(ascii).replace(at, 1, QStringLiteral("ñ")));
            texts.push_back(QString(ascii).replace(at, 1, QStringLiteral("€")));
        }
    }
    const rt::TDateTime d1 = rt::EncodeDate(2020, 10, 31) + rt::EncodeTime(18, 30, 0, 0);
    const rt::TDateTime d2 = rt::EncodeDate(2020, 10, 31) + rt::EncodeTime(18, 30, 1, 0);
    // The fraction also makes the stored text longer than that of d2, although the two agree up to
    // the second.
    const rt::TDateTime d3 = rt::EncodeDate(2020, 10, 31) + rt::EncodeTime(18, 30, 1, 250);
    // The rows cycle through these eight, so row 8 starts again with d1 after the d2 of row 7.
    const rt::TDateTime dates[] = {d1, d1, d2, d2, d1, d3, d3, d2};
    auto ins = query(QStringLiteral("INSERT INTO T (ID, T, D) VALUES (:ID, :T, :D)"));
    for (size_t i = 0; i < texts.size(); ++i) {
        ins->ParamByName(QStringLiteral("ID"))->AsInteger(int(i));
        ins->ParamByName(QStringLiteral("T"))->AsString(texts[i]);
        ins->ParamByName(QStringLiteral("D"))->AsDateTime(dates[i % std::size(dates)]);
        ins->ExecSQL();
    }
    q.SQL = QStringList{QStringLiteral("SELECT T, D FROM T ORDER BY ID")};
    q.Open();
    ASSERT_EQ(q.RecordCount(), qsizetype(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(q.FieldByName(QStringLiteral("T"))->AsString(), texts[i]);
        EXPECT_EQ(q.FieldByName(QStringLiteral("D"))->AsDateTime(), dates[i % std::size(dates)]);
        q.Next();
    }
}

// A NUL inside a text: SQLite keeps the whole text; PostgreSQL cannot store it, and the
// statement fails rather than keep only the part before it.
TEST_P(QueryTest, TextWithNulIsKeptWholeOrRefused) {
    const QString text = QStringLiteral("antes") + QChar(u'\0') + QStringLiteral("después");
    auto ins = query(QStringLiteral("INSERT INTO T (ID, T) VALUES (1, :T)"));
    ins->ParamByName(QStringLiteral("T"))->AsString(text);
    // The engine's refusal, or none when it keeps the text.
    const QString refusal = qvtest::perEngine(
        engine(), {{"SQLite", nullptr}, {"PG", "The value of parameter 'T' holds a NUL character, which PostgreSQL cannot store"}});
    // A null refusal marks the engine that stores the text, and there the insert must succeed
    // without an error.
    if (!refusal.isNull()) {
        EXPECT_EQ(qvtest::databaseError([&] { ins->ExecSQL(); }), refusal);
    } else {
        ins->ExecSQL();
    }
    q.SQL = QStringList{QStringLiteral("SELECT T FROM T")};
    q.Open();
    // After a refusal the table must be empty; a row holding just "antes" would mean that the text
    // had been cut.
    if (!refusal.isNull()) {
        EXPECT_TRUE(q.Eof());
    } else {
        ASSERT_FALSE(q.Eof());
        // QString compares by length and not up to a terminator, so all 13 characters count, the
        // NUL among them.
        EXPECT_EQ(q.FieldByName(QStringLiteral("T"))->AsString(), text);
    }
}

TEST_P(QueryTest, DatesAreStoredAsIsoText) {
    auto ins = query(QStringLiteral("INSERT INTO T (ID, D) VALUES (1, :D)"));
    // The added 0.75 is 18:00, which AsDate has to discard for the stored time to be midnight.
    ins->ParamByName(QStringLiteral("D"))->AsDate(rt::EncodeDate(2024, 1, 31) + 0.75);   // a date drops its time
    ins->ExecSQL();
    // The cast shows the text form of the value instead of a parsed date. The WHERE clause also
    // checks that a value bound with AsDateTime equals one bound with AsDate for the same day.
    q.SQL = QStringList{QStringLiteral("SELECT CAST(D AS VARCHAR(30)) AS RAW FROM T WHERE D = :D")};
    q.ParamByName(QStringLiteral("D"))->AsDateTime(rt::EncodeDate(2024, 1, 31));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("RAW"))->AsString(), QStringLiteral("2024-01-31 00:00:00"));
}

// Covers how the statement text is read before it reaches the server: parameter names, quoted text
// and blocks meant for other engines.
TEST_P(QueryTest, NamedParameterUsedTwiceAndDialectBlocks) {
    insertIds({1, 2, 3});
    // Neither block applies to the engines tested, so X is the plain ID; a block left in would add
    // 100 or 200. :P and :p are one parameter, and the ':P' in quotes is ordinary text.
    q.SQL = QStringList{QStringLiteral("SELECT ID {IF MSSQL} + 100 {FI}{if ora} + 200 {fi} AS X"),
                        QStringLiteral("FROM T WHERE ID = :P OR ID = :p + 1 OR T = ':P'"), QStringLiteral("ORDER BY ID")};
    // The parameters are known as soon as SQL is set, before any Open.
    ASSERT_EQ(q.Params().Count(), 1);
    q.ParamByName(QStringLiteral("P"))->AsInteger(1);
    q.Open();
    std::vector<int> ids;
    for (; !q.Eof(); q.Next()) ids.push_back(q.FieldByName(QStringLiteral("X"))->AsInteger());
    // With P = 1 the conditions read ID = 1 or ID = 2, so row 3 is left out.
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(qvtest::databaseError([&] { q.ParamByName(QStringLiteral("Q")); }), QStringLiteral("Parameter 'Q' not found"));
}

TEST_P(QueryTest, PreparedOnceAndReusedAcrossReopens) {
    insertIds({10, 20, 30});
    q.SQL = QStringList{QStringLiteral("SELECT T FROM T WHERE ID = :ID")};
    // 99 matches no row and stands between two ids that do, so a row left from the run before
    // would be noticed.
    for (int id : {20, 10, 99, 30}) {
        q.Close();
        q.ParamByName(QStringLiteral("ID"))->AsInteger(id);
        q.Open();
        EXPECT_TRUE(q.Prepared());
        EXPECT_EQ(q.RecordCount(), id == 99 ? 0 : 1);
        // Reading a field of an empty result gives an empty text and does not raise an error.
        EXPECT_EQ(q.FieldByName(QStringLiteral("T"))->AsString(), id == 99 ? QString() : QStringLiteral("n%1").arg(id));
    }
    // A new session: the statement is prepared again on it.
    db->Close();
    q.Close();
    // Nothing here reopens db: opening the query has to bring the connection back. The parameter
    // still holds 30 from the last pass.
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("T"))->AsString(), QStringLiteral("n30"));
    // New text: new parameters; the value of a name that stays is kept.
    q.Close();
    q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) AS CONTEO FROM T WHERE ID <= :ID AND ID >= :MINIMO")};
    // ID keeps its 30, so the range is 15 to 30 and holds rows 20 and 30, which makes the count 2.
    q.ParamByName(QStringLiteral("MINIMO"))->AsInteger(15);
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("CONTEO"))->AsInteger(), 2);
}

// T has no rows here, yet an aggregate without GROUP BY still returns one row, with a count of 0
// and a null maximum.
TEST_P(QueryTest, ExpressionColumnsAndEmptyAggregates) {
    q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) AS CONTEO, MAX(I32) AS SECUENCIAL, 'x' AS LIT FROM T")};
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("CONTEO"))->AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("CONTEO"))->DataType(), ftLargeint);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("SECUENCIAL"))->IsNull());
    // A null reads as 0 through AsInteger, so IsNull is needed to tell it from a real zero.
    EXPECT_EQ(q.FieldByName(QStringLiteral("SECUENCIAL"))->AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("LIT"))->AsString(), QStringLiteral("x"));
}

TEST_P(QueryTest, ServerErrorsLeaveTheQueryClosed) {
    q.SQL = QStringList{QStringLiteral("SELECT * FROM NM_NOEXISTE")};
    // PostgreSQL folds unquoted names to lower case and quotes them in its message, so each engine
    // has its own expected text. The column check below ignores case for the same reason.
    const QString missingTable = qvtest::databaseError([&] { q.Open(); });
    EXPECT_TRUE(missingTable.contains(qvtest::perEngine(
        engine(), {{"SQLite", "no such table: NM_NOEXISTE"}, {"PG", "relation \"nm_noexiste\" does not exist"}})))
        << missingTable.toStdString();
    EXPECT_FALSE(q.Active());
    q.SQL = QStringList{QStringLiteral("SELECT NO_COLUMNA FROM T")};
    const QString missingColumn = qvtest::databaseError([&] { q.Open(); });
    EXPECT_TRUE(missingColumn.contains(QStringLiteral("no_columna"), Qt::CaseInsensitive)) << missingColumn.toStdString();
    EXPECT_FALSE(q.Active());
    // Open must turn away a statement without a result set, and the message points to ExecSQL.
    q.SQL = QStringList{QStringLiteral("INSERT INTO T (ID) VALUES (1)")};
    EXPECT_EQ(qvtest::databaseError([&] { q.Open(); }), QStringLiteral("QryTest: The statement returns no rows; use ExecSQL"));
    // This query has neither a connection nor a name, so the message comes without a prefix.
    SQuery loose;
    loose.SQL = QStringList{QStringLiteral("SELECT 1")};
    EXPECT_EQ(qvtest::databaseError([&] { loose.Open(); }), QStringLiteral("Connection is not defined"));
    // The connection is still usable.
    q.SQL = QStringList{QStringLiteral("SELECT ID FROM T")};
    q.Open();
    // An empty table also shows that the INSERT refused by Open left no row behind.
    EXPECT_TRUE(q.IsEmpty());
}

// Once fields are declared, they decide which columns the dataset shows, in what order and with
// what type.
TEST_P(QueryTest, DeclaredFieldsAreTheOnlyOnesAndMustExist) {
    insertIds({1});
    q.SQL = QStringList{QStringLiteral("SELECT ID, T, I16 FROM T")};
    q.AddField(QStringLiteral("T"), ftString, 2);
    q.AddField(QStringLiteral("ID"), ftFloat);   // another type than the column: converted
    q.Open();
    ASSERT_EQ(q.FieldCount(), 2);
    // T comes first because it was declared first, although the SELECT lists ID before it.
    EXPECT_EQ(q.Fields(0)->FieldName(), QStringLiteral("T"));
    EXPECT_EQ(q.Fields(1)->AsFloat(), 1.0);
    // I16 is in the SELECT but was not declared. FindField answers with a null pointer for it,
    // where FieldByName would be dereferenced at once by the tests above.
    EXPECT_EQ(q.FindField(QStringLiteral("I16")), nullptr);
    q.Close();
    // The statement is still valid; the error comes from a declared field that the result does not
    // have, and the dataset must end up closed.
    q.AddField(QStringLiteral("FALTA"), ftInteger);
    EXPECT_EQ(qvtest::databaseError([&] { q.Open(); }), QStringLiteral("Field 'FALTA' not found"));
    EXPECT_FALSE(q.Active());
}

TEST_P(QueryTest, ExecSqlTransactionsAndRules) {
    // A plain list of values is matched by position: the first goes to :A and the second to :B.
    EXPECT_EQ(db->ExecSQL(QStringLiteral("INSERT INTO T (ID, T) VALUES (:A, :B)"), {rt::Variant(int32_t(1)), rt::Variant("uno")}), 1);
    // B is created before A while the statement uses A first, so the values land in the right
    // columns just if they are matched by name.
    TParams p;
    p.CreateParam(ftString, QStringLiteral("B")).AsString(QStringLiteral("dos"));
    p.CreateParam(ftInteger, QStringLiteral("A")).AsInteger(2);
    EXPECT_EQ(db->ExecSQL(QStringLiteral("INSERT INTO T (ID, T) VALUES (:A, :B)"), p), 1);
    db->StartTransaction();
    EXPECT_TRUE(db->InTransaction());
    EXPECT_EQ(db->ExecSQL(QStringLiteral("UPDATE T SET I16 = 5")), 2);
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());

    // The rules belong to the database and are set before Open, because the field types are
    // settled when the dataset opens.
    db->MapRules = {{ftSmallint, ftInteger}, {ftString, ftMemo}};
    q.SQL = QStringList{QStringLiteral("SELECT I16, T FROM T WHERE T = :B")};
    q.ParamByName(QStringLiteral("B"))->AsString(QStringLiteral("dos"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("I16"))->DataType(), ftInteger);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("I16"))->IsNull());   // rolled back
    EXPECT_EQ(q.FieldByName(QStringLiteral("T"))->DataType(), ftMemo);
    EXPECT_EQ(q.FieldByName(QStringLiteral("T"))->AsString(), QStringLiteral("dos"));
}

// Rows are appended in memory and sent later. The query selects nothing and serves just to give
// the pending rows their columns.
TEST_P(QueryTest, CachedUpdatesInsertPendingRows) {
    insertIds({2});
    q.SQL = QStringList{QStringLiteral("SELECT ID, T, I16 FROM T WHERE 1 = 0")};
    // The error comes from Append, after Open has succeeded, so the dataset is still open and has
    // to be closed before the mode is changed.
    EXPECT_EQ(qvtest::databaseError([&] {
                  q.Open();
                  q.Append();
              }),
              QStringLiteral("QryTest: Cannot modify a read-only dataset"));
    q.Close();
    q.CachedUpdates = true;
    q.Open();
    for (int id : {1, 2, 3}) {   // 2 is a duplicate key
        q.Append();
        q.FieldByName(QStringLiteral("ID"))->AsInteger(id);
        q.FieldByName(QStringLiteral("T"))->AsString(QStringLiteral("c%1").arg(id));
        q.Post();
    }
    EXPECT_EQ(q.ChangeCount(), 3);
    // The result is the number of failed rows. With -1 the work goes on after a failure: 2
    // collides with the existing key, and 3 is stored all the same.
    EXPECT_EQ(q.ApplyUpdates(-1), 1);
    EXPECT_EQ(q.ChangeCount(), 1);   // the failed one stays pending
    // Clears the pending list, including the row that failed, without sending it again.
    q.CommitUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    auto check = query(QStringLiteral("SELECT ID, T FROM T ORDER BY ID"));
    check->Open();
    std::vector<QString> rows;
    for (; !check->Eof(); check->Next()) rows.push_back(check->FieldByName(QStringLiteral("T"))->AsString());
    // The "n2" in the middle is the row that was there from the start; the pending "c2" did not
    // replace it.
    EXPECT_EQ(rows, (std::vector<QString>{"c1", "n2", "c3"}));
}

// The provider runs statements through q on behalf of a client, and q must come out of it closed
// and with its own SQL.
TEST_P(QueryTest, ProviderRunsItsOwnOrTheClientsStatement) {
    insertIds({1, 2, 3});
    q.SQL = QStringList{QStringLiteral("SELECT ID, T FROM T WHERE ID >= :DESDE ORDER BY ID")};
    SProvider provider;
    provider.DataSet = &q;
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("DESDE")).AsInteger(2);
    params.CreateParam(ftInteger, QStringLiteral("OTRO")).AsInteger(9);   // ignored
    // An empty statement selects the SQL of q itself. With DESDE = 2 it returns rows 2 and 3.
    DataPacket own = provider.GetRecords(QString(), params);
    ASSERT_EQ(own.Rows.rowCount(), 2);
    // The name is compared in upper case because PostgreSQL reports unquoted columns in lower
    // case.
    EXPECT_EQ(own.Fields[1].Name.toUpper(), QStringLiteral("T"));
    EXPECT_EQ(own.Fields[1].Size, 30);
    EXPECT_EQ(own.Rows.textAt(0, 1), QStringLiteral("n2"));
    // The client's statement takes the place of q's SQL for this call and uses the same
    // parameters: just row 1 is below 2.
    DataPacket other = provider.GetRecords(QStringLiteral("SELECT COUNT(*) AS N FROM T WHERE ID < :DESDE"), params);
    EXPECT_EQ(other.Rows.intAt(0, 0), 1);
    EXPECT_EQ(q.SQL.first(), QStringLiteral("SELECT ID, T FROM T WHERE ID >= :DESDE ORDER BY ID"));
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(provider.Execute(QStringLiteral("DELETE FROM T WHERE ID >= :DESDE"), params), 2);
}

// Parameterized tests do not run until their suite is instantiated, so this has to stay with the
// fixture.
QV_DB_TEST_SUITE(QueryTest);

} // namespace
