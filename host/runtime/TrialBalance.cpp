/*
 * Turns a delimited text of account balances, from a file or standard input, into one balance per
 * account. readTrialBalance loads the bytes within a size bound and hands them to
 * parseTrialBalance, which decodes them, picks the separator from the first line, maps the header
 * to columns and walks the records. Amounts go through parseBookAmount, which tells decimal from
 * grouping separators by their layout. Columns the user names pass through parseColumns for their
 * form, and are matched against the header later. Content refused here raises EConvertError; a
 * file that cannot be opened or read raises EInOutError.
 */
#include "TrialBalance.h"

#include "CodePage.h"
#include "Exceptions.h"
#include "FileDigest.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

QString opening(const QString& name) { return QStringLiteral("El archivo de saldos \"%1\" no se puede leer: ").arg(name); }

EConvertError unreadable(const QString& name, const QString& why) { return EConvertError(opening(name) + why); }

EConvertError badLine(const QString& name, int line, const QString& why) {
    return unreadable(name, QStringLiteral("la línea %1: %2").arg(line).arg(why));
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// U+FEFF is not a space to Qt, so it is named here; otherwise one at a field's edge would stay
// part of the title or account.
bool isBlank(QChar c) { return c.isSpace() || c == QChar(0x202F) || c == QChar(0xFEFF); }

// The result is a view into the caller's text and must not outlive it.
QStringView trimmed(QStringView s) {
    qsizetype i = 0, end = s.size();
    while (i < end && isBlank(s[i])) ++i;
    while (end > i && isBlank(s[end - 1])) --end;
    return s.mid(i, end - i);
}

// Letters count as well as symbols, so "COP" and "$" are both currency marks.
bool isCurrency(QChar c) { return c.isLetter() || c.category() == QChar::Symbol_Currency; }

// The grouping characters other than the regional one: books written elsewhere group with a
// blank (French, Swiss) or an apostrophe (Swiss); each kind counts as one.
QChar kindOf(QChar c) {
    // A no-break space and a narrow one in the same number thus count as one grouping character.
    if (isBlank(c)) return QLatin1Char(' ');
    if (c == QChar(0x2019)) return QLatin1Char('\'');
    return c;
}

// A header's name as it is compared: case, accents, blanks around and a final plural "s" do
// not matter, so "Débitos", "DEBITO" and "debito" are one.
QString headerKey(QStringView name) {
    // Form D splits an accented letter into its base and a combining mark, which the loop drops:
    // "Débitos" becomes "Debitos", then "debito".
    QString s = trimmed(name).toString().normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(s.size());
    for (const QChar c : s)
        if (c.category() != QChar::Mark_NonSpacing) key += c;
    key = key.toCaseFolded();
    // The size check keeps a title that is just "s" from becoming an empty key.
    if (key.size() > 1 && key.endsWith(QLatin1Char('s'))) key.chop(1);
    return key;
}

// An empty account counts as a total too, so parseTrialBalance skips a record that has amounts but
// names no account. "Total:" matches; "Total general" does not and is read as an account.
bool isTotal(QStringView account) {
    QStringView a = trimmed(account);
    if (a.endsWith(QLatin1Char(':'))) a.chop(1);
    return a.isEmpty() || a.compare(QLatin1String("total"), Qt::CaseInsensitive) == 0;
}

// Records per RFC 4180, each with the number of the line it starts on.
class CsvRecords {
public:
    CsvRecords(QStringView text, QChar sep, const QString& name) : mText(text), mSep(sep), mName(name) {}

    // Reads one record into `fields` and steps past its line end; false means the text is used up.
    // A blank line is not the end: it gives a single empty field, which the caller has to skip.
    bool next(QList<QString>& fields, int& line) {
        fields.clear();
        line = mLine;
        if (mPos >= mText.size()) return false;
        for (;;) {
            if (mPos >= mText.size()) {  // a separator ended the text: one more empty field
                fields << QString();
                return true;
            }
            // A quote is special only as a field's first character; further in, it is kept as
            // ordinary text.
            if (mText[mPos] == QLatin1Char('"')) {
                fields << quoted(line);
            } else {
                const qsizetype start = mPos;
                while (mPos < mText.size() && !endsField(mText[mPos])) ++mPos;
                fields << mText.mid(start, mPos - start).toString();
            }
            if (mPos >= mText.size()) return true;
            if (mText[mPos] == mSep) {
                ++mPos;
                continue;
            }
            // CR LF is passed as one line end, so it neither adds an empty record nor counts as
            // two lines. A lone CR ends a record as well.
            if (mText[mPos] == QLatin1Char('\r') && mPos + 1 < mText.size() && mText[mPos + 1] == QLatin1Char('\n')) ++mPos;
            ++mPos;
            ++mLine;
            return true;
        }
    }

private:
    bool endsField(QChar c) const { return c == mSep || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

    // Starts on the opening quote and leaves mPos just after the closing one. A doubled quote
    // stands for one, so "a ""b""" reads as a "b". `line` is where the record starts, which is the
    // line the errors name.
    QString quoted(int line) {
        QString field;
        ++mPos;
        for (;;) {
            if (mPos >= mText.size()) throw badLine(mName, line, QStringLiteral("una comilla abre un campo que no se cierra"));
            const QChar c = mText[mPos++];
            if (c == QLatin1Char('"')) {
                if (mPos < mText.size() && mText[mPos] == QLatin1Char('"')) {
                    field += c;
                    ++mPos;
                    continue;
                }
                break;
            }
            // A line break inside quotes is part of the field, but still a line of the file.
            if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(mPos < mText.size() && mText[mPos] == QLatin1Char('\n'))))
                ++mLine;
            field += c;
        }
        // Even a blank between the closing quote and the separator is refused.
        if (mPos < mText.size() && !endsField(mText[mPos]))
            throw badLine(mName, line, QStringLiteral("hay texto después de la comilla que cierra un campo"));
        return field;
    }

    // The text is a view and the name a reference, so the caller must keep both alive while
    // records are read.
    QStringView mText;
    QChar mSep;
    const QString& mName;
    qsizetype mPos = 0;
    int mLine = 1;
};

// The separator the header uses most, outside quotes; a tie goes to the rarer character in
// account names and amounts (tab, then ";").
QChar detectSeparator(QStringView text) {
    int tabs = 0, semicolons = 0, commas = 0;
    bool inQuotes = false;
    // Counting stops at the first line end outside quotes, so a text that opens with a blank line
    // has no separator to find.
    for (const QChar c : text) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == QLatin1Char('"')) inQuotes = !inQuotes;
        else if (inQuotes) continue;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) break;
        else if (c == QLatin1Char('\t')) ++tabs;
        else if (c == QLatin1Char(';')) ++semicolons;
        else if (c == QLatin1Char(',')) ++commas;
    }
    // The null character tells parseTrialBalance that the first line is no usable header.
    if (tabs == 0 && semicolons == 0 && commas == 0) return QChar();
    // With the header "cuenta;saldo, COP" there is one semicolon and one comma, and the tie gives
    // the semicolon.
    if (tabs >= semicolons && tabs >= commas) return QLatin1Char('\t');
    if (semicolons >= commas) return QLatin1Char(';');
    return QLatin1Char(',');
}

// UTF-8 is tried first whatever the code page, since accented text in a single-byte page is seldom
// valid UTF-8. Only when that fails, and nothing says the file must be UTF-8, does the code page
// decide.
QString decode(const QByteArray& bytes, const QString& name, int codePage) {
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = utf8Mark ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    // Stateless makes a sequence cut short at the end of the bytes an error, instead of holding it
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(body);
    if (!utf8.hasError()) return text;
    const bool utf16Mark = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (utf8Mark || (codePage == CodePage::kUtf8 && !utf16Mark))
        throw unreadable(name, QStringLiteral("no es texto UTF-8"));
    // Not UTF-8, so the file was saved in the firm's single-byte code page (or marked UTF-16).
    text = decodeText(bytes, codePage);
    // Left in, the mark would stand before a quote opening the first title, and CsvRecords would
    // not take that field as quoted.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

// Positions count from 0, and -1 marks a role not in use. Once findColumns returns, either
// `balance` is set or both `debits` and `credits` are, so the sign of `balance` tells the caller
// how to compute the amount. The names are the header's own titles, for error messages.
struct Columns {
    qsizetype account = -1, balance = -1, debits = -1, credits = -1;
    QString accountName, balanceName, debitsName, creditsName;
    qsizetype last() const { return std::max({account, balance, debits, credits}); }
};

Columns findColumns(const QList<QString>& header, const TrialBalanceOptions& options, const QString& name) {
    // A text of digits alone is a position from 1, so a column titled "2020" cannot be picked by
    // its title. Other texts are compared by headerKey, and the first match wins.
    const auto find = [&](const QString& wanted) -> qsizetype {
        bool number = !wanted.isEmpty();
        for (const QChar c : wanted) number = number && isDigit(c);
        if (number) {
            // Digits too many for toLongLong give 0, which the range check refuses.
            const qsizetype n = wanted.toLongLong();
            if (n < 1 || n > header.size())
                throw unreadable(name, QStringLiteral("el encabezado tiene %1 columnas y no la %2").arg(header.size()).arg(wanted));
            return n - 1;
        }
        const QString key = headerKey(wanted);
        for (qsizetype i = 0; i < header.size(); ++i)
            if (headerKey(header[i]) == key) return i;
        throw unreadable(name, QStringLiteral("el encabezado no tiene la columna \"%1\"").arg(wanted));
    };
    Columns c;
    // Expects the two or three entries parseColumns returns: two are account and balance,
    // otherwise account, debits and credits.
    if (!options.columns.isEmpty()) {
        c.account = find(options.columns[0]);
        if (options.columns.size() == 2) {
            c.balance = find(options.columns[1]);
        } else {
            c.debits = find(options.columns[1]);
            c.credits = find(options.columns[2]);
        }
    } else {
        // Each role by its names in the system's language and in English.
        const auto byName = [&](std::initializer_list<const char*> names, const char* role) -> qsizetype {
            qsizetype found = -1;
            for (qsizetype i = 0; i < header.size(); ++i) {
                const QString key = headerKey(header[i]);
                for (const char* n : names) {
                    if (key != QLatin1String(n)) continue;
                    // Different names of one role clash too: a header with both "Debe" and
                    // "Débitos" is refused instead of one being picked.
                    if (found >= 0)
                        throw unreadable(name, QStringLiteral("el encabezado tiene dos columnas de %1 (elíjala con --columnas)")
                                                   .arg(QString::fromUtf8(role)));
                    found = i;
                }
            }
            return found;
        };
        c.account = byName({"cuenta", "account"}, "cuenta");
        if (c.account < 0)
            throw unreadable(name, QStringLiteral("el encabezado no tiene la columna de la cuenta (\"cuenta\" o \"account\"; "
                                                  "o nómbrela con --columnas)"));
        // A balance column takes precedence: debits and credits are looked for only without one,
        // so duplicates among them do not matter then.
        c.balance = byName({"saldo", "balance"}, "saldo");
        if (c.balance < 0) {
            c.debits = byName({"debito", "debe", "debit"}, "débitos");
            c.credits = byName({"credito", "haber", "credit"}, "créditos");
            if (c.debits < 0 || c.credits < 0)
                throw unreadable(name, QStringLiteral("el encabezado no tiene la columna del saldo (\"saldo\" o \"balance\") ni "
                                                      "las de débitos y créditos (o nómbrelas con --columnas)"));
        }
    }
    const auto title = [&](qsizetype i) { return i < 0 ? QString() : trimmed(header[i]).toString(); };
    c.accountName = title(c.account);
    c.balanceName = title(c.balance);
    c.debitsName = title(c.debits);
    c.creditsName = title(c.credits);
    return c;
}

} // namespace

// Checks only the form of the list; whether the columns exist is settled by findColumns, once
// there is a header. Since commas split the items, a title containing one has to be given by its
// number.
QStringList parseColumns(const QString& text) {
    const QStringList items = text.split(QLatin1Char(','));
    const auto bad = [&] {
        return EConvertError(QStringLiteral("Invalid value '%1' for --columnas (expected ACCOUNT,BALANCE or "
                                            "ACCOUNT,DEBITS,CREDITS: header names or column numbers from 1)")
                                 .arg(text));
    };
    if (items.size() != 2 && items.size() != 3) throw bad();
    QStringList out;
    for (const QString& item : items) {
        const QString t = item.trimmed();
        if (t.isEmpty()) throw bad();
        bool number = true;
        for (const QChar c : t) number = number && isDigit(c);
        // Refuses 0, and also a number too long to convert, which reads as 0.
        if (number && t.toLongLong() < 1) throw bad();
        out << t;
    }
    return out;
}

// Strips sign, parentheses and currency from the ends, then judges the separators left among the
// digits and rebuilds a plain number for ExactDecimal. An empty text or a lone "-" is zero. `out`
// is left untouched when the result is false.
bool parseBookAmount(QStringView text, QChar decimal, QChar thousands, ExactDecimal& out) {
    QStringView s = trimmed(text);
    if (s.isEmpty() || s == QLatin1String("-")) {
        out = ExactDecimal();
        return true;
    }
    bool sign = false, negative = false, currency = false, open = false, closed = false;
    const auto isMinus = [](QChar c) { return c == QLatin1Char('-') || c == QChar(0x2212); };
    // Marks before the digits, in any order, one of each: "-$1", "$-1", "($1)", "COP (1)".
    for (bool more = true; more && !s.isEmpty();) {
        more = false;
        // A sign and a parenthesis exclude each other, so "-(1)" and "(-1)" are both refused.
        if (!sign && !open && (isMinus(s[0]) || s[0] == QLatin1Char('+'))) {
            sign = true;
            negative = isMinus(s[0]);
            s = trimmed(s.sliced(1));
            more = true;
        } else if (!sign && !open && s[0] == QLatin1Char('(')) {
            open = true;
            s = trimmed(s.sliced(1));
            more = true;
        } else if (!currency && isCurrency(s[0])) {
            // A run of marks counts as one, so "US$" is a single currency.
            qsizetype n = 0;
            while (n < s.size() && isCurrency(s[n])) ++n;
            currency = true;
            s = trimmed(s.sliced(n));
            more = true;
        }
    }
    // The flags carry over from the front: "$1 COP" names a currency twice and is refused. No sign
    // is taken here, so "1-" fails too. Currency may stand inside or outside the parenthesis, as
    // in "(1 COP)" and "(1) COP".
    for (bool more = true; more && !s.isEmpty();) {
        more = false;
        if (open && !closed && s.back() == QLatin1Char(')')) {
            closed = true;
            s = trimmed(s.chopped(1));
            more = true;
        } else if (!currency && isCurrency(s.back())) {
            qsizetype n = 0;
            while (n < s.size() && isCurrency(s[s.size() - 1 - n])) ++n;
            currency = true;
            s = trimmed(s.chopped(n));
            more = true;
        }
    }
    // A digit at both ends also guarantees that every separator below has a character before it,
    // which the look back at s[i - 1] relies on. So ".50" is refused.
    if (open != closed || s.isEmpty() || !isDigit(s.front()) || !isDigit(s.back())) return false;

    // The separators between the digits: which is decimal, which groups.
    QList<qsizetype> seps;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isDigit(c)) continue;
        const bool known = c == QLatin1Char('.') || c == QLatin1Char(',') || c == decimal || c == thousands || isBlank(c) ||
                           c == QLatin1Char('\'') || c == QChar(0x2019);
        if (!known || !isDigit(s[i - 1])) return false;  // two separators in a row
        seps << i;
    }
    qsizetype decimalAt = -1;
    if (!seps.isEmpty()) {
        const QChar last = kindOf(s[seps.back()]);
        bool oneKind = true;
        for (const qsizetype p : seps) oneKind = oneKind && kindOf(s[p]) == last;
        const bool mayBeDecimal = last == QLatin1Char('.') || last == QLatin1Char(',') || last == decimal;
        // With mixed kinds only the last separator can be the decimal one: in "1.234,56" the comma
        // at 5 is taken out and the point at 1 is left as grouping.
        if (!oneKind) {
            if (!mayBeDecimal) return false;
            // A single kind used more than once can only group, so "1.234.567" keeps decimalAt at
            // -1 and reads as 1234567. A lone comma is decimal only when the regional setting says
            // so; with a decimal point, "1,234" is 1234 and "1,5" fails the grouping check.
            decimalAt = seps.takeLast();
        } else if (seps.size() == 1 && (last == QLatin1Char('.') || last == decimal)) {
            decimalAt = seps.takeLast();
        }
        // What is left groups the integer digits by threes, with one character.
        if (!seps.isEmpty()) {
            const QChar group = kindOf(s[seps.front()]);
            // The leading group has one to three digits, so "1234,567.89" is refused.
            if (seps.front() < 1 || seps.front() > 3) return false;
            for (qsizetype k = 0; k < seps.size(); ++k) {
                if (kindOf(s[seps[k]]) != group) return false;
                const qsizetype next = k + 1 < seps.size() ? seps[k + 1] : (decimalAt >= 0 ? decimalAt : s.size());
                // Three digits plus the separator itself make 4: in "1.234,56" the positions are 1
                // and 5.
                if (next - seps[k] != 4) return false;
            }
        }
    }
    QString plain;
    plain.reserve(s.size() + 1);
    // The parenthesis means negative: "(1.234,50)" is rebuilt as "-1234.50".
    if (negative || open) plain += QLatin1Char('-');
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (isDigit(s[i])) plain += s[i];
        else if (i == decimalAt) plain += QLatin1Char('.');
    }
    ExactDecimal value;
    // A value beyond ExactDecimal's range is refused here, so it does not reach the balances.
    if (!ExactDecimal::parse(plain, QLatin1Char('.'), value) || value.outOfRange()) return false;
    out = value;
    return true;
}

// Accounts come out in the order they first appear, and records that repeat an account are added
// to its entry.
QList<BookBalance> parseTrialBalance(const QByteArray& bytes, const QString& name, const TrialBalanceOptions& options) {
    const QString text = decode(bytes, name, options.codePage);
    const QChar sep = detectSeparator(text);
    if (sep.isNull())
        throw unreadable(name, QStringLiteral("la primera línea no es un encabezado con columnas separadas por coma, punto y "
                                              "coma o tabulador"));
    CsvRecords records(text, sep, name);
    QList<QString> fields;
    int line = 0;
    // The result can be ignored: a separator was found, so the text is not empty and has a first
    // record.
    records.next(fields, line);
    const Columns cols = findColumns(fields, options, name);

    QList<BookBalance> accounts;
    QHash<QString, qsizetype> index;
    while (records.next(fields, line)) {
        bool empty = true;
        for (const QString& f : fields) empty = empty && trimmed(f).isEmpty();
        // Covers blank lines and rows holding only separators, which would otherwise fail the
        // field count or be read as data.
        if (empty) continue;
        // Only the columns in use must be present; fields beyond them are ignored.
        if (fields.size() <= cols.last())
            throw badLine(name, line, QStringLiteral("tiene %1 campos y se esperaban al menos %2").arg(fields.size()).arg(cols.last() + 1));
        if (isTotal(fields[cols.account])) continue;
        const auto amount = [&](qsizetype col, const QString& title) {
            ExactDecimal v;
            if (!parseBookAmount(fields[col], options.decimalSeparator, options.thousandSeparator, v))
                throw badLine(name, line, QStringLiteral("el importe \"%1\" de la columna \"%2\" no es un número")
                                              .arg(trimmed(fields[col]).toString(), title));
            return v;
        };
        ExactDecimal balance;
        if (cols.balance >= 0) {
            balance = amount(cols.balance, cols.balanceName);
        } else {
            balance = amount(cols.debits, cols.debitsName);
            // Debits 100.00 and credits 30.00 give 70.00, so a credit balance is negative.
            balance -= amount(cols.credits, cols.creditsName);
        }
        QString account = trimmed(fields[cols.account]).toString();
        // An account equal to the bare prefix is kept, as removal would leave it empty. Stripping
        // comes before the lookup, so an account written with and without the prefix ends up in
        // one entry.
        if (!options.prefix.isEmpty() && account.size() > options.prefix.size() && account.startsWith(options.prefix))
            account.remove(0, options.prefix.size());
        const auto at = index.constFind(account);
        if (at != index.constEnd()) {
            accounts[*at].balance += balance;
        } else {
            // The size before appending is the position the new entry will take.
            index.insert(account, accounts.size());
            accounts << BookBalance{account, balance};
        }
    }
    return accounts;
}

// The path "-" stands for standard input, which is read but left open for the process.
QList<BookBalance> readTrialBalance(const QString& path, const TrialBalanceOptions& options) {
    const auto bad = [&](const QString& why) { return EInOutError(opening(path) + why); };
    const bool standardInput = path == QLatin1String("-");
    const int fd = standardInput ? STDIN_FILENO : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved before the message is built, since the calls that build it may change errno.
        const int err = errno;
        throw EInOutError(opening(path) + (err == ENOENT ? QStringLiteral("no existe") : SystemReason(err)), err);
    }
    QByteArray bytes;
    const QString tooBig = QStringLiteral("tiene más de %1 MB").arg(kMaxTrialBalanceBytes >> 20);
    try {
        struct stat st{};
        if (::fstat(fd, &st) != 0) throw bad(SystemReason(errno));
        if (S_ISDIR(st.st_mode)) throw bad(QStringLiteral("es una carpeta"));
        // Refuses a large regular file before reading it; readBounded applies the bound again, as
        // a file can grow and a pipe has no size.
        if (S_ISREG(st.st_mode) && st.st_size > kMaxTrialBalanceBytes) throw bad(tooBig);
        // A pipe or a device says no size: read to the bound and not a byte further.
        BoundedBytes leido = readBounded(fd, S_ISREG(st.st_mode) ? qsizetype(st.st_size) : 65536, kMaxTrialBalanceBytes);
        if (leido.error) throw bad(SystemReason(leido.error));
        if (leido.tooBig) throw bad(tooBig);
        bytes = std::move(leido.bytes);
    } catch (...) {
        // The throws above land here too, so an opened descriptor is closed on each failure.
        if (!standardInput) ::close(fd);
        throw;
    }
    if (!standardInput) ::close(fd);
    // Parsing starts with the descriptor already closed, so its errors need no cleanup.
    return parseTrialBalance(bytes, path, options);
}

} // namespace rt
