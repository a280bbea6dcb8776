// Statement text: dialect blocks and :NAME parameters.

#include "data/SqlText.h"

#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

using namespace data;

// Checks the two text steps that turn a written statement into one a driver accepts, with no
// database involved. applyDialectBlocks keeps or drops the {IF}...{FI} parts for a given driver
// name, and parseParameters swaps each :NAME for a numbered placeholder and lists the names.
// Results are compared character by character, so spaces and line breaks count.
TEST(SqlText, DialectBlocksKeepOnlyTheirKind) {
    struct Case {
        const char* text;
        const char* driver;
        const char* expected;
    };
    // Block words and driver names ignore case, and blanks inside the braces are allowed. In the
    // nested case, ORA keeps x and z but drops the inner MSSQL block.
    const Case cases[] = {
        {"A{IF MSSQL} + B{FI}{IF ORA} || C{FI};", "MSSQL", "A + B;"},
        {"A{IF MSSQL} + B{FI}{IF ORA} || C{FI};", "ORA", "A || C;"},
        {"A{IF MSSQL} + B{FI}{IF ORA} || C{FI};", "SQLite", "A;"},
        {"A{if mssql} + B{fi}", "mssql", "A + B"},
        {"A{ IF  ORA }\n, X\n{ FI }B", "PG", "AB"},
        {"{IF ORA}x{IF MSSQL}y{FI}z{FI}", "ORA", "xz"},
        {"no blocks {here}", "PG", "no blocks {here}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(applyDialectBlocks(QString::fromUtf8(c.text), QString::fromUtf8(c.driver)), QString::fromUtf8(c.expected));
    }
    // An unclosed block is an error even when its driver matches, and so is a closing mark with no
    // opening one.
    EXPECT_THROW(applyDialectBlocks(QStringLiteral("A {IF ORA} B"), QStringLiteral("ORA")), rt::EDatabaseError);
    EXPECT_THROW(applyDialectBlocks(QStringLiteral("A {FI} B"), QStringLiteral("ORA")), rt::EDatabaseError);
}

TEST(SqlText, ParametersAreFoundOutsideQuotesAndCasts) {
    struct Case {
        const char* text;
        const char* expected;
        std::vector<QString> names;
    };
    // A repeated name gets its first number again, whatever its case, and is listed once as first
    // spelled: :P and :p both become $1 under "P".
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :PA AND B = :pb", "SELECT * FROM T WHERE A = $1 AND B = $2", {"PA", "pb"}},
        {"WHERE UPPER(X) = UPPER(:P) OR Y = :p", "WHERE UPPER(X) = UPPER($1) OR Y = $1", {"P"}},
        {"SELECT ':NOPE', \"a:b\" FROM T", "SELECT ':NOPE', \"a:b\" FROM T", {}},
        {"SELECT 'it''s :X' || :Y", "SELECT 'it''s :X' || $1", {"Y"}},
        {"SELECT x::int, :A::text", "SELECT x::int, $1::text", {"A"}},
        {"SELECT 1 -- :C\n, :D /* :E */", "SELECT 1 -- :C\n, $1 /* :E */", {"D"}},
        {"SELECT a[1:2], :_X1", "SELECT a[1:2], $1", {"_X1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedStatement p = parseParameters(QString::fromUtf8(c.text), Placeholder::DollarNumbered);
        EXPECT_EQ(p.text, QString::fromUtf8(c.expected));
        EXPECT_EQ(p.names, c.names);
    }
    // The numbering rule is the same for the other placeholder style: X is 1 both times and Y is
    // 2.
    EXPECT_EQ(parseParameters(QStringLiteral("A = :X AND B = :Y AND C = :X"), Placeholder::QuestionNumbered).text,
              QStringLiteral("A = ?1 AND B = ?2 AND C = ?1"));
}
