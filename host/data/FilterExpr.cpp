/*
 * Compiles a filter text into a tree of conditions and tests stored rows against it, and also
 * holds the value comparison and key conversion that go with it. The parser takes one token at a
 * time, resolves field names to column numbers through the data set, and turns each literal into a
 * cell suited to its column's storage. Nodes are appended to one vector and refer to each other by
 * index. Matching then walks from the root index using the store and a row number alone, so a
 * compiled filter holds only as long as the column numbers it was built with.
 */
#include "FilterExpr.h"

#include "CellConvert.h"
#include "DataErrors.h"
#include "DataSet.h"

#include "runtime/Exceptions.h"
#include "runtime/NumberFormat.h"

#include <cmath>

namespace data {

namespace {

// Both arguments share one type, so callers cast explicitly and decide themselves whether a
// comparison is made as integers or as doubles.
template <class T> int cmp3(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// For an integer both d and i are filled, so the caller can choose an exact or a floating
// comparison; for a double i keeps its earlier value. A boolean is not numeric here, and
// compareStored handles it apart.
bool numericOf(const Cell& c, double& d, int64_t& i, bool& isInt) {
    if (auto p = std::get_if<int64_t>(&c)) { i = *p; d = double(*p); isInt = true; return true; }
    if (auto p = std::get_if<double>(&c)) { d = *p; isInt = false; return true; }
    return false;
}

// parseCFloat goes first, so a text both readers accept gets its reading, and the runtime's reader
// is the fallback.
bool textAsNumber(const QString& s, double& d) {
    rt::Extended e;
    if (parseCFloat(s, d)) return true;
    if (rt::TryStrToFloat(s, e)) { d = double(e); return true; }
    return false;
}

} // namespace

// Gives the sign of stored value minus key as -1, 0 or 1, and nullopt when the two kinds cannot be
// compared. It does not look at nulls in the row, so the caller has to test isNull first, as
// matches does. The letter case setting affects text against text and nothing else.
std::optional<int> compareStored(const RowStore& store, qsizetype row, int col, const Cell& key,
                                 Qt::CaseSensitivity cs) {
    double kd = 0;
    int64_t ki = 0;
    bool kInt = false;
    const bool keyNumeric = numericOf(key, kd, ki, kInt);
    switch (store.kind(col)) {
    case Storage::Text:
        if (auto s = std::get_if<QString>(&key)) {
            const int c = store.compareText(row, col, *s, cs);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (keyNumeric) {
            double d;
            // A numeric key makes the comparison numeric: stored "10" against 9 gives 1, although
            // as text "10" sorts before "9". Text that is no number is not comparable.
            if (!textAsNumber(store.textAt(row, col), d)) return std::nullopt;
            return cmp3(d, kd);
        }
        return std::nullopt;
    case Storage::Int:
        if (keyNumeric) {
            // Compared as integers because doubles lose units above 2^53: 9007199254740993 and
            // 9007199254740992 would come out equal.
            if (kInt) return cmp3(store.intAt(row, col), ki);
            return cmp3(double(store.intAt(row, col)), kd);
        }
        // Any nonzero integer equals true, so a stored 5 matches a true key.
        if (auto b = std::get_if<bool>(&key)) return cmp3(store.intAt(row, col) != 0, *b);
        return std::nullopt;
    case Storage::Float: case Storage::DateTime:
        if (keyNumeric) return cmp3(store.floatAt(row, col), kd);
        return std::nullopt;
    case Storage::Bool:
        if (auto b = std::get_if<bool>(&key)) return cmp3(store.boolAt(row, col), *b);
        // True counts as 1 and false as 0, so a key of 2 equals neither of them.
        if (keyNumeric) return cmp3(store.boolAt(row, col) ? 1.0 : 0.0, kd);
        return std::nullopt;
    case Storage::Bytes:
        if (auto b = std::get_if<QByteArray>(&key)) {
            const int c = store.bytesAt(row, col).compare(*b);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Converts a search key to a cell that compareStored can compare with a column of storage s. An
// engaged result holding a null cell stands for a null key, while nullopt means the key cannot be
// read as that storage.
std::optional<Cell> keyCellFor(Storage s, const rt::Variant& key) {
    // Built in place: GCC 12 at -O1 takes a moved-from cell for one used uninitialised.
    using Clave = std::optional<Cell>;
    if (key.IsNull()) return Clave(std::in_place);
    // The variant conversions may throw on unsuitable content; for a search key that becomes
    // nullopt instead of an error.
    try {
        switch (s) {
        case Storage::Text: return Clave(std::in_place, key.AsString());
        case Storage::Bytes: return Clave(std::in_place, key.AsString().toLatin1());
        case Storage::Bool: return Clave(std::in_place, key.AsBoolean());
        case Storage::Int: case Storage::Float:
            switch (key.Type()) {
            case rt::VarType::SmallInt: case rt::VarType::Integer: case rt::VarType::Int64: case rt::VarType::Boolean:
                // Whole numbers stay int64_t, even for a Float column, so that an Int column gets
                // the exact comparison.
                return Clave(std::in_place, key.AsInt64());
            case rt::VarType::String: {
                int64_t i;
                // The integer reading is tried first to keep large values exact: "12" becomes the
                // integer 12, and "12.5" falls through to a double.
                if (rt::TryStrToInt64(key.AsString(), i)) return Clave(std::in_place, i);
                double d;
                if (textAsNumber(key.AsString(), d)) return Clave(std::in_place, d);
                return std::nullopt;
            }
            default: return Clave(std::in_place, key.AsDouble());
            }
        case Storage::DateTime:
            if (key.IsText()) {
                rt::TDateTime dt;
                if (parseIsoDateTime(key.AsString(), dt) || rt::TryStrToDateTime(key.AsString(), dt)) return Clave(std::in_place, dt);
                return std::nullopt;
            }
            return Clave(std::in_place, key.AsDouble());
        }
    } catch (const rt::Exception&) {
        return std::nullopt;
    }
    return std::nullopt;
}

// ---- filter expressions ----

struct FilterExpr::Node {
    // The kind decides which members count: And and Or use left and right, Not uses left, Cmp uses
    // col, op and literal, and IsNull uses col and negate.
    enum Kind { And, Or, Not, Cmp, IsNull } kind;
    // Indices into the node vector, not pointers, because the vector may move its nodes while it
    // grows. -1 means no child.
    int left = -1, right = -1;
    int col = -1;
    enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
    Cell literal;
    bool negate = false;   // IS NOT NULL
};

namespace {

// For a String the text is the content without quotes and with doubled quotes already merged; for
// a quoted Ident it is the bare name.
struct Token {
    enum Kind { End, Ident, Number, String, Op, LParen, RParen } kind = End;
    QString text;
};

// Recursive descent with one token of lookahead: each method starts with mTok on its first token
// and leaves it on the first token it did not use. OR binds loosest, then AND, then NOT. The text,
// data set and node vector are held by reference and must outlive the parser.
class Parser {
public:
    Parser(const QString& text, const TDataSet& ds, std::vector<FilterExpr::Node>& nodes)
        : mText(text), mDs(ds), mNodes(nodes) {
        // Loads the first token, since the parsing methods look at mTok before they advance.
        advance();
    }

    int parse() {
        const int root = orExpr();
        // Anything left after a complete condition is an error, so "A = 1 B" is refused at B
        // instead of being cut short.
        if (mTok.kind != Token::End) fail(QStringLiteral("unexpected '%1'").arg(mTok.text));
        return root;
    }

private:
    [[noreturn]] void fail(const QString& reason) const {
        databaseError(QStringLiteral("Invalid filter expression '%1': %2").arg(mText, reason));
    }

    // Replaces mTok with the next token, skipping blanks and control characters. At the end of the
    // text mTok stays the default End token, so calling it again there does no harm.
    void advance() {
        const qsizetype n = mText.size();
        while (mPos < n && mText[mPos].unicode() <= 32) ++mPos;
        mTok = Token{};
        if (mPos >= n) return;
        const QChar c = mText[mPos];
        if (c == QLatin1Char('(')) { mTok = {Token::LParen, QStringLiteral("(")}; ++mPos; return; }
        if (c == QLatin1Char(')')) { mTok = {Token::RParen, QStringLiteral(")")}; ++mPos; return; }
        if (c == QLatin1Char('\'')) {
            QString s;
            ++mPos;
            for (;;) {
                if (mPos >= n) fail(QStringLiteral("unterminated text"));
                if (mText[mPos] == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one quote inside the text: 'it''s' gives it's.
                    // The following character is tested first, because a single quote ends the
                    // literal.
                    if (mPos + 1 < n && mText[mPos + 1] == QLatin1Char('\'')) { s += QLatin1Char('\''); mPos += 2; continue; }
                    ++mPos;
                    break;
                }
                s += mText[mPos++];
            }
            mTok = {Token::String, s};
            return;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype end = mText.indexOf(close, mPos + 1);
            if (end < 0) fail(QStringLiteral("unterminated field name"));
            mTok = {Token::Ident, mText.mid(mPos + 1, end - mPos - 1)};
            // Marks the name as quoted so that isKeyword passes over it, which lets a field called
            // Or be written as [Or].
            mQuotedIdent = true;
            mPos = end + 1;
            return;
        }
        // Has to be cleared before an unquoted name is read, or a keyword after a quoted field
        // would be taken for a name. The tokens that return earlier may leave the flag set, which
        // has no effect because isKeyword also requires an Ident.
        mQuotedIdent = false;
        // A minus sign belongs to the number, as the grammar has no arithmetic. Further on, a sign
        // is accepted directly after e or E, so "1e-5" is one token; whether the whole is a valid
        // number is left to literalFor.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && mPos + 1 < n && (mText[mPos + 1].isDigit() || mText[mPos + 1] == QLatin1Char('.')))) {
            const qsizetype start = mPos++;
            while (mPos < n && (mText[mPos].isDigit() || mText[mPos] == QLatin1Char('.') ||
                                mText[mPos] == QLatin1Char('e') || mText[mPos] == QLatin1Char('E') ||
                                ((mText[mPos] == QLatin1Char('+') || mText[mPos] == QLatin1Char('-')) &&
                                 (mText[mPos - 1] == QLatin1Char('e') || mText[mPos - 1] == QLatin1Char('E')))))
                ++mPos;
            mTok = {Token::Number, mText.mid(start, mPos - start)};
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = mPos++;
            // Dots and dollar signs are part of a name, so T.CODE reaches the field lookup as one
            // name.
            while (mPos < n && (mText[mPos].isLetterOrNumber() || mText[mPos] == QLatin1Char('_') ||
                                mText[mPos] == QLatin1Char('.') || mText[mPos] == QLatin1Char('$')))
                ++mPos;
            mTok = {Token::Ident, mText.mid(start, mPos - start)};
            return;
        }
        // Two-character operators come before their one-character prefixes; otherwise "<=" would
        // be read as "<" followed by a stray "=".
        static const char* const ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
        for (const char* op : ops) {
            const QLatin1String o(op);
            if (QStringView(mText).mid(mPos).startsWith(o)) {
                mTok = {Token::Op, QString(o)};
                mPos += o.size();
                return;
            }
        }
        fail(QStringLiteral("unexpected '%1'").arg(c));
    }

    bool isKeyword(const char* kw) const {
        return mTok.kind == Token::Ident && !mQuotedIdent && mTok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    static FilterExpr::Node node(FilterExpr::Node::Kind kind, int left = -1, int right = -1) {
        FilterExpr::Node n{};
        n.kind = kind;
        n.left = left;
        n.right = right;
        return n;
    }

    // Children are added before their parent, so the index returned last by the parse is the root.
    int add(FilterExpr::Node n) {
        mNodes.push_back(std::move(n));
        return int(mNodes.size()) - 1;
    }

    // Chains group to the left: A OR B OR C becomes Or(Or(A, B), C).
    int orExpr() {
        int left = andExpr();
        while (isKeyword("OR")) {
            advance();
            const int right = andExpr();
            left = add(node(FilterExpr::Node::Or, left, right));
        }
        return left;
    }

    // Sits below orExpr, which makes AND bind tighter: A = 1 OR B = 2 AND C = 3 becomes Or(A = 1,
    // And(B = 2, C = 3)).
    int andExpr() {
        int left = unary();
        while (isKeyword("AND")) {
            advance();
            const int right = unary();
            left = add(node(FilterExpr::Node::And, left, right));
        }
        return left;
    }

    int unary() {
        if (isKeyword("NOT")) {
            advance();
            // Recursing into unary lets NOT be repeated and limits it to the next condition: NOT A
            // = 1 AND B = 2 negates just the first comparison.
            const int inner = unary();
            return add(node(FilterExpr::Node::Not, inner));
        }
        // Parentheses enclose whole conditions, not operands, so "(A) = 1" is refused. They add no
        // node, because the shape of the tree already records the grouping.
        if (mTok.kind == Token::LParen) {
            advance();
            const int inner = orExpr();
            if (mTok.kind != Token::RParen) fail(QStringLiteral("missing ')'"));
            advance();
            return inner;
        }
        return comparison();
    }

    // Either field is set or literal is filled. The field pointer belongs to the data set and is
    // used during parsing alone; the node keeps the column number.
    struct Operand {
        const TField* field = nullptr;
        Token literal;
        bool keywordLiteral = false;   // TRUE, FALSE, NULL
    };

    Operand operand() {
        Operand o;
        if (mTok.kind == Token::Ident) {
            // Keywords are tested before the field lookup, so a field named TRUE has to be quoted
            // to be reached.
            if (isKeyword("TRUE") || isKeyword("FALSE") || isKeyword("NULL")) {
                o.literal = mTok;
                o.keywordLiteral = true;
            } else {
                const TField* f = mDs.FindField(mTok.text);
                if (!f) fieldNotFound(mTok.text);
                // Matching reads straight from the row store, where a calculated or unbound field
                // has no column.
                if (f->IsCalculated() || f->column() < 0)
                    fail(QStringLiteral("field '%1' is not a data field").arg(f->FieldName()));
                o.field = f;
            }
        } else if (mTok.kind == Token::Number || mTok.kind == Token::String) {
            o.literal = mTok;
        } else {
            fail(mTok.kind == Token::End ? QStringLiteral("unexpected end") : QStringLiteral("unexpected '%1'").arg(mTok.text));
        }
        advance();
        return o;
    }

    // Chooses the literal's cell type so that compareStored finds a counterpart for the column's
    // storage.
    Cell literalFor(const TField& f, const Operand& o) {
        const Storage s = storageOf(f.DataType());
        const Token& t = o.literal;
        if (o.keywordLiteral) {
            // A comparison with null would be false for each row, so it is refused here with a
            // hint to the form that works.
            if (t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("use IS NULL to compare with null"));
            return Cell(t.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
        }
        if (t.kind == Token::Number) {
            int64_t i;
            bool ok = false;
            // Fails for fractions, exponents and values beyond 64 bits, which then become doubles:
            // 42 stays an integer and 1e3 becomes 1000.0.
            i = t.text.toLongLong(&ok);
            if (ok) return Cell(i);
            double d;
            if (!parseCFloat(t.text, d)) fail(QStringLiteral("bad number '%1'").arg(t.text));
            return Cell(d);
        }
        // text literal
        switch (s) {
        case Storage::DateTime: {
            rt::TDateTime dt;
            if (parseIsoDateTime(t.text, dt) || rt::TryStrToDateTime(t.text, dt)) return Cell(dt);
            fail(QStringLiteral("'%1' is not a valid date").arg(t.text));
        }
        case Storage::Int: case Storage::Float: {
            int64_t i;
            if (rt::TryStrToInt64(t.text, i)) return Cell(i);
            double d;
            if (parseCFloat(t.text, d)) return Cell(d);
            // Text that is no number is kept as text, which compareStored cannot compare with a
            // numeric column, so the comparison is false for each row. An unreadable date, by
            // contrast, stops compilation.
            return Cell(t.text);
        }
        case Storage::Bool: {
            if (t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return Cell(true);
            if (t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return Cell(false);
            return Cell(t.text);
        }
        case Storage::Bytes: return Cell(t.text.toLatin1());
        case Storage::Text: break;
        }
        return Cell(t.text);
    }

    int comparison() {
        Operand a = operand();
        if (isKeyword("IS")) {
            advance();
            bool negate = false;
            if (isKeyword("NOT")) { negate = true; advance(); }
            if (!isKeyword("NULL")) fail(QStringLiteral("expected NULL after IS"));
            advance();
            if (!a.field) fail(QStringLiteral("IS NULL needs a field"));
            FilterExpr::Node n = node(FilterExpr::Node::IsNull);
            n.col = a.field->column();
            n.negate = negate;
            return add(std::move(n));
        }
        if (mTok.kind != Token::Op) fail(mTok.kind == Token::End ? QStringLiteral("missing comparison operator")
                                                                 : QStringLiteral("unexpected '%1'").arg(mTok.text));
        // Copied because advance overwrites mTok, and the operator is needed after the second
        // operand has been read.
        const QString opText = mTok.text;
        advance();
        Operand b = operand();
        using N = FilterExpr::Node;
        N::Op op = N::Eq;
        if (opText == QLatin1String("<>") || opText == QLatin1String("!=")) op = N::Ne;
        else if (opText == QLatin1String("<")) op = N::Lt;
        else if (opText == QLatin1String(">")) op = N::Gt;
        else if (opText == QLatin1String("<=")) op = N::Le;
        else if (opText == QLatin1String(">=")) op = N::Ge;
        if (!a.field && b.field) {
            // literal on the left: mirror the operator
            std::swap(a, b);
            // 5 < A has to become A > 5 once the operands are swapped. Eq and Ne read the same
            // both ways and need no change.
            if (op == N::Lt) op = N::Gt;
            else if (op == N::Gt) op = N::Lt;
            else if (op == N::Le) op = N::Ge;
            else if (op == N::Ge) op = N::Le;
        }
        // After the swap a field can only be missing on the left if both sides are literals, and a
        // field on the right means both are fields.
        if (!a.field || b.field) fail(QStringLiteral("a comparison needs one field and one literal"));
        N n = node(N::Cmp);
        n.col = a.field->column();
        n.op = op;
        n.literal = literalFor(*a.field, b);
        return add(std::move(n));
    }

    const QString& mText;
    const TDataSet& mDs;
    std::vector<FilterExpr::Node>& mNodes;
    qsizetype mPos = 0;
    Token mTok;
    bool mQuotedIdent = false;
};

} // namespace

// Defined here because destroying the node vector needs the complete Node type, which this file
// defines.
FilterExpr::~FilterExpr() = default;

// If parsing throws, the unique_ptr frees the partly built expression, so a caller gets a complete
// filter or an exception.
std::unique_ptr<FilterExpr> FilterExpr::compile(const QString& text, const TDataSet& ds) {
    std::unique_ptr<FilterExpr> e(new FilterExpr);
    Parser p(text, ds, e->mNodes);
    e->mRoot = p.parse();
    return e;
}

bool FilterExpr::matches(const RowStore& store, qsizetype row) const {
    // Iterative evaluation would save little: filters are a handful of nodes.
    struct Eval {
        const std::vector<Node>& nodes;
        const RowStore& store;
        qsizetype row;
        bool operator()(int i) const {
            const Node& n = nodes[size_t(i)];
            switch (n.kind) {
            // The short circuit skips the right side once the left one has decided the result.
            case Node::And: return (*this)(n.left) && (*this)(n.right);
            case Node::Or: return (*this)(n.left) || (*this)(n.right);
            case Node::Not: return !(*this)(n.left);
            // The inequality flips the test when negate is set: for a null value IS NULL gives
            // true and IS NOT NULL gives false.
            case Node::IsNull: return store.isNull(row, n.col) != n.negate;
            case Node::Cmp: {
                // A null value fails each comparison, Ne included, and so does a pair that cannot
                // be compared. A NOT around such a comparison therefore gives true: with A null, A
                // <> 1 rejects the row and NOT A = 1 accepts it.
                if (store.isNull(row, n.col)) return false;
                const auto c = compareStored(store, row, n.col, n.literal, Qt::CaseSensitive);
                if (!c) return false;
                switch (n.op) {
                case Node::Eq: return *c == 0;
                case Node::Ne: return *c != 0;
                case Node::Lt: return *c < 0;
                case Node::Gt: return *c > 0;
                case Node::Le: return *c <= 0;
                case Node::Ge: return *c >= 0;
                }
            }
            }
            return false;
        }
    };
    return Eval{mNodes, store, row}(mRoot);
}

} // namespace data
