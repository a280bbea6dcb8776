/*
 * Checks the text helpers of the reports with tables of input and expected output: placeholders,
 * bold tags, control characters and colour numbers. Template parts are flattened into one string
 * by describe, so order, kind and content are compared at once. Bold text is compared as plain
 * text plus its runs. SCOPED_TRACE names the table row that failed.
 */
#include "report/ReportText.h"

#include <gtest/gtest.h>

using rpt::TemplatePart;

namespace {

// Renders parts back as "L(text)" "V(name)" "F(data.field)" for compact expectations.
QString describe(const std::vector<TemplatePart>& parts) {
    QString out;
    for (const TemplatePart& p : parts) {
        switch (p.kind) {
        case TemplatePart::Kind::Literal: out += QStringLiteral("L(%1)").arg(p.text); break;
        case TemplatePart::Kind::Variable: out += QStringLiteral("V(%1)").arg(p.text); break;
        case TemplatePart::Kind::Field: out += QStringLiteral("F(%1.%2)").arg(p.dataName, p.fieldName); break;
        }
    }
    return out;
}

} // namespace

// A bracket pair is a placeholder only when it holds a name, or a data name with a quoted,
// non-empty field; anything else stays literal text, brackets included. In "[[PAGE#]]" the inner
// pair wins and the outer brackets become literals on each side.
TEST(ReportText, TemplatePlaceholders) {
    struct Case {
        const char* text;
        const char* parts;
    } cases[] = {
        {"Página: [PAGE#]", "L(Página: )V(PAGE#)"},
        {"NIT: [QryGnEmpre.\"NIT_EMPR\"]", "L(NIT: )F(QryGnEmpre.NIT_EMPR)"},
        {"[gStTituloReporte]", "V(gStTituloReporte)"},
        {"[a][b]", "V(a)V(b)"},
        {"a < b [ c", "L(a < b [ c)"},
        {"[1 + 2]", "L([1 + 2])"},
        {"[]", "L([])"},
        {"[[PAGE#]]", "L([)V(PAGE#)L(])"},
        {"[Data.\"\"]", "L([Data.\"\"])"},
        {"[Data.FIELD]", "L([Data.FIELD])"},
        {"x]y", "L(x]y)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe(rpt::parseTemplate(QString::fromUtf8(c.text))), QString::fromUtf8(c.parts));
    }
}

// Runs are pairs of start and length, counted in the plain text after the tags are gone:
// "<b>a</b>-<b>b</b>" becomes "a-b" with runs at 0 and 2. An unclosed tag runs to the end, an
// empty one leaves no run, and nested ones merge.
TEST(ReportText, BoldMarkupOnlyForBTags) {
    struct Case {
        const char* text;
        const char* plain;
        std::vector<std::pair<int, int>> bold;
    } cases[] = {
        {"<b>15:</b>  Cuenta no existe", "15:  Cuenta no existe", {{0, 3}}},
        {"<i>x</i>", "<i>x</i>", {}},
        {"a < b y c > d", "a < b y c > d", {}},
        {"<B>x</B>", "<B>x</B>", {}},
        {"<b>sin cerrar", "sin cerrar", {{0, 10}}},
        {"suelto</b> fin", "suelto fin", {}},
        {"<b></b>vacío", "vacío", {}},
        {"<b>a</b>-<b>b</b>", "a-b", {{0, 1}, {2, 1}}},
        {"<b><b>doble</b>", "doble", {{0, 5}}},
        {"<b", "<b", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const rpt::MarkedText m = rpt::parseBoldMarkup(QString::fromUtf8(c.text));
        EXPECT_EQ(m.plain, QString::fromUtf8(c.plain));
        EXPECT_EQ(m.boldRuns, c.bold);
    }
}

// A carriage return followed by a line feed is one break, so "a\n\r\nb" holds two and not three.
// Tabs pass unchanged, while other control characters, 0x7F and 0x85 among them, turn into the
// replacement mark.
TEST(ReportText, ControlCharactersBecomeBreaksOrVisibleMarks) {
    const QString sep(QChar::LineSeparator);
    const QString bad(QChar::ReplacementCharacter);
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a") + sep + QStringLiteral("b")},
        {QStringLiteral("a\rb\nc"), QStringLiteral("a") + sep + QStringLiteral("b") + sep + QStringLiteral("c")},
        {QStringLiteral("a\n\r\nb"), QStringLiteral("a") + sep + sep + QStringLiteral("b")},
        {QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        {QString(QChar(0)) + QStringLiteral("x\x01\x1b\x7f"), bad + QStringLiteral("x") + bad + bad + bad},
        {QString(QChar(0x85)) + QStringLiteral("ñ€"), bad + QStringLiteral("ñ€")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(rpt::sanitizeControls(c.in), c.out);
    }
}

// Red sits in the lowest byte and blue in the highest. 15329769 is 0xE9E9E9, the same in either
// order, so only the two pure colours prove the byte order.
TEST(ReportText, WindowsColourValues) {
    EXPECT_EQ(rpt::colorFromBgr(15329769), QColor(233, 233, 233));
    EXPECT_EQ(rpt::colorFromBgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(rpt::colorFromBgr(0xFF0000), QColor(0, 0, 255));
}
