/*
 * Holds the command line's documentation as one table and renders it twice, as the --help text and
 * as a man(7) page. withSteps() first copies the table, putting the plug-ins' batch steps where
 * the Steps entry stands; usageText() and manPage() then walk the result, and the kind of the
 * previous entry decides the spacing. The same table also drives parsing: isDocumentedOption() and
 * optionTakesValue() answer from its terms, so a change of wording in a term can change what the
 * parser accepts. Strings made for steps live in a store owned by the caller of withSteps().
 */
#include "Usage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

namespace runner {

namespace {

using K = UsageEntry::Kind;

// The program name is left out here because both writers add it, each with its own markup. The
// first form is the one that gets "Usage:" in front.
constexpr std::array<const char*, 4> kSynopsis = {
    "[options] PROGRAM",
    "--verificar MANIFEST",
    "--conciliar MANIFEST SALDOS.csv [--columnas LIST] [--prefijo TEXT] [--conciliacion FILE]",
    "--version",
};

// The order here is the order of output. An option's term is its name, then a space and its value
// names if it takes any; the parser relies on that space. A section has its man page heading in
// the term and its --help title in the text. Text, Example and Steps entries have a null term. A
// new option with a value also needs a branch in parseOptions(), which would otherwise read the
// value and drop it; one without a value would be refused as unknown until handled there.
constexpr UsageEntry kEntries[] = {
    {K::Text, nullptr,
     "Loads a process plug-in, hands it the session and embeds its window, or drives the window without a "
     "display (--batch)."},
    {K::Text, nullptr,
     "PROGRAM is a program code such as QNmPlimo (the plug-in file CNmPlimo.odql is looked up in the plug-in "
     "folder) or the path of a plug-in file."},

    {K::Section, "SESSION", "Session"},
    {K::Option, "--alias NAME", "connection alias, a section of Conexiones.ini (default DEMO)"},
    {K::Option, "--protocolo TEXT", "connection protocol (default local)"},
    {K::Option, "--servidor TEXT", "server (default empty)"},
    {K::Option, "--usuario CODE", "user, also the host's user code (default: the login name, upper case)"},
    {K::Option, "--empresa N", "company, also the application's tag (default 1)"},
    {K::Option, "--parametros TEXT", "the parameter text (default empty)"},
    {K::Item, "QUORVAT_CLAVE", "(environment) the password; it is never an option"},
    {K::Item, "QUORVAT_TOKEN", "(environment) the web service's bearer token; never printed or written"},
    {K::Option, "--plugins DIR", "plug-in folder (default: lib/quorvat/plugins of the installation)"},

    {K::Section, "BATCH MODE", "Batch mode (--batch), steps in this order, each as a person would do it"},
    {K::Option, "--batch", "drives the window without a display, in the steps below"},
    // The plug-in's steps: what each option does in its form is the plug-in's to say.
    {K::Steps, nullptr, nullptr},

    {K::Section, "OUTPUT", "Output"},
    {K::Text, nullptr,
     "Every message the run shows is printed on standard output, one line each; every entry of the run's error "
     "list is printed on standard error after the final message, one line each. After the final message a run of "
     "type 0 or 1 or of the ledger files prints its summary, in the regional number format:"},
    {K::Example, nullptr,
     "Resumen: 329 movimientos escritos, 0 con errores; débitos 1.234.567,89; créditos 1.234.567,89; "
     "diferencia 0,00"},
    {K::Text, nullptr,
     "(movements left out are named when there are any; an unbalanced run shows \"descuadre\", debits less "
     "credits, in place of \"diferencia\"; a movement of type 0 or 1 whose nature is neither D nor C is written, "
     "in neither total, counted after it (\"; 2 sin naturaleza por 300.000,00\") and an entry of the error list, "
     "while the ledger files take any nature but D as a credit; characters the code page lacks, written as "
     "\"?\", end it: \"; 3 caracteres escritos como ?\"). Beside each file it writes FILE.manifest.json (the "
     "ledger run one Comprobantes.manifest.json for all its files): program, version, company, user, process "
     "date, start and end, type, the summary's counts and totals, the movements, debits and credits of every "
     "account written (and \"sinNaturaleza\", the movements of no nature and their amount, where there are any), "
     "and the file's name, size, line count and SHA-256. When it replaces the manifest of an earlier export of "
     "the same file (same company, date and type) it keeps that export's end and SHA-256s, and the summary is "
     "followed by"},
    {K::Example, nullptr, "Sin cambios frente a la exportación anterior (END)"},
    {K::Text, nullptr,
     "or by \"Cambios frente a la exportación anterior (END): N cuentas\" and one line per account whose totals "
     "changed (an account that appears or disappears shows 0 on the side it is missing from):"},
    {K::Example, nullptr, "  510506: débitos 1.500,00 → 1.750,00; créditos 0,00 → 0,00"},

    {K::Section, "RUN OPTIONS", "Run options (batch mode)"},
    {K::Option, "--ensayo",
     "dry run: everything up to writing and posting, but nothing is written or posted (the --errores report "
     "neither); prints the summary and what would have been written or posted. Its status is the run's up to "
     "there: it cannot foresee a full disk or a service that refuses the post"},
    {K::Option, "--reenviar",
     "type 2: post the file even though the record of posts ($QUORVAT_DIR/BitacoraEnvios.jsonl) shows it "
     "already accepted by the same address; without it such a repeat is refused (the window asks instead)"},
    {K::Item, "QUORVAT_ESPERA_BITACORA",
     "(environment) seconds a post waits for another run's lock on the record of posts before it stops with an "
     "error naming it (default 30)"},
    {K::Item, "QUORVAT_ESPERA_DESTINO",
     "(environment) seconds a run that writes files waits while another run writes into the same folder, before "
     "it stops with an error naming the folder (default 30); a dry run does not wait"},

    {K::Section, "CHECKING FILES", "Checking files"},
    {K::Option, "--verificar MANIFEST",
     "runs no plug-in: checks the files a manifest lists (size, line count, SHA-256) and names extra files of "
     "its set; one line per file (correcto, cambiado, falta, sobra), then \"incompleto: MANIFEST (N movimientos "
     "omitidos)\" for a run that did not write every movement; exit 0 when all match and the run was complete, "
     "1 otherwise. It takes no other option"},
    {K::Option, "--conciliar MANIFEST SALDOS.csv",
     "runs no plug-in: compares the manifest's accounts with the trial balance the accounting system exported as "
     "CSV (SALDOS.csv, or - for standard input). One line per account of the manifest, in its order: "
     "\"correcto: ACCOUNT\", \"difiere: ACCOUNT (exportado E, contabilidad B; diferencia D)\" or \"falta: "
     "ACCOUNT\"; then \"sobra: ACCOUNT (saldo B)\" for each account of the CSV with a balance other than 0 that the "
     "export lacks. Both sides are balances, debits less credits: E from the manifest, B from the CSV; D is E less "
     "B; amounts are exact decimal texts with a point. An account the CSV does not list counts as 0 there. The "
     "CSV has a header line; its separator (comma, semicolon or tab) is taken from it; quoted fields as RFC 4180; "
     "the account column (cuenta, account) and a balance column (saldo, balance) or debit and credit columns "
     "(debitos, debe, debit; creditos, haber, credit) are found by header name, case and accents ignored. "
     "Amounts take the point or the regional decimal separator, grouping, a currency code or symbol, a leading "
     "minus or parentheses; a total line (account empty, total or Total:) is skipped; UTF-8 or the regional code "
     "page; at most 64 MB. Exit 0 when every account agrees and none is extra, 1 otherwise, 3 when a file cannot "
     "be read (a line that does not read is named by its number)"},
    {K::Option, "--columnas LIST",
     "with --conciliar: the CSV's columns, ACCOUNT,BALANCE or ACCOUNT,DEBITS,CREDITS, each a header name or a "
     "column number from 1 (--columnas 1,4; --columnas cuenta,debe,haber)"},
    {K::Option, "--prefijo TEXT",
     "with --conciliar: stripped from the start of the CSV's account names that begin with it (--prefijo gastos:)"},
    {K::Option, "--conciliacion FILE",
     "with --conciliar: also writes the reconciliation to FILE as PDF (company, date and type of the export, each "
     "account's exported and booked balances, their difference and verdict); a file that cannot be written makes "
     "the status 1"},

    {K::Section, "OTHER OPTIONS", "Other options"},
    {K::Option, "--version", "prints the product's version, and the commit it was built from when known"},
    {K::Option, "--help", "prints this text"},

    {K::Section, "FILES", "Files"},
    {K::Item, "QUORVAT_DIR", "(environment) the settings folder (default ~/.quorvat)"},
    {K::Item, "$QUORVAT_DIR/Conexiones.ini",
     "one section per connection alias: Driver (SQLite or PG) and Database (a file, or a PostgreSQL connection "
     "string without the password)"},
    {K::Item, "$QUORVAT_DIR/Version/Textos.ini",
     "section [Regional]: FormatoFechaCorta, SeparadorDecimal, SeparadorMiles, PaginaCodigos"},
    {K::Item, "share/quorvat/", "of the installation (/usr/share/quorvat): the payroll schema for SQLite and "
     "PostgreSQL, and create-demo, which makes a demo database from it"},

    {K::Section, "EXIT STATUS", "Exit status"},
    {K::Item, "0",
     "the run ended with \"Proceso terminado satisfactoriamente\" (--verificar: every file matches; --conciliar: "
     "every account agrees)"},
    {K::Item, "1",
     "the run ended with \"Proceso terminado con errores\" (also after movements that could not be loaded: the "
     "reason comes first), or standard output could not be written (--verificar: a file differs, the run was "
     "incomplete, or the lines could not be written; --conciliar: an account differs, is missing or extra, or "
     "the lines could not be written)"},
    {K::Item, "2", "a check of the form stopped the run (its message was printed)"},
    {K::Item, "3",
     "the host could not start: a bad option, the plug-in not found, the database not reachable (--conciliar: "
     "the manifest or the CSV cannot be read)"},
};

// Both measures are in columns, not bytes, and apply to the --help text only; the man page leaves
// its line breaks to the formatter.
constexpr std::size_t kWidth = 100;
constexpr std::size_t kTermColumn = 22;

// "--alias NAME" gives "--alias". Without a space find() returns npos and the whole term is the
// name. The term must not be null, so callers check the entry's kind first.
std::string_view optionName(const UsageEntry& e) {
    const std::string_view term(e.term);
    return term.substr(0, term.find(' '));
}

// Only Option entries match. An Item such as QUORVAT_CLAVE is documented in the same table but is
// not found here.
const UsageEntry* findOption(std::string_view name) {
    for (const UsageEntry& e : kEntries)
        if (e.kind == K::Option && optionName(e) == name) return &e;
    return nullptr;
}

// The table with the steps of `steps` in its place; the entries' texts live in `store`.
std::vector<UsageEntry> withSteps(const KnownSteps& steps, std::deque<std::string>& store) {
    // When several plug-ins publish the same option, the first one is shown. findStep() picks by
    // the same order, so the help describes the step the parser would use. The pointers lead into
    // the plug-ins' own tables.
    std::vector<const proce::BatchStep*> shown;
    for (const PluginSteps& p : steps)
        for (const proce::BatchStep& s : p.steps)
            // A plug-in's step never stands for one of the host's own options.
            if (s.option && !findOption(s.option) &&
                std::none_of(shown.begin(), shown.end(), [&](const proce::BatchStep* o) {
                    return std::string_view(o->option) == s.option;
                }))
                shown.push_back(&s);
    // The entry keeps a bare pointer to the term, which is why the store is a deque: appending to
    // it leaves earlier strings where they are, while a growing vector would move them and leave
    // the pointers dangling. The store must outlive the returned entries.
    const auto option = [&](const proce::BatchStep& s) {
        return UsageEntry{K::Option, store.emplace_back(stepTerm(s)).c_str(), s.help ? s.help : ""};
    };
    std::vector<UsageEntry> out;
    for (const UsageEntry& e : kEntries) {
        if (e.kind != K::Steps) {
            out.push_back(e);
            continue;
        }
        // Steps without a section come first, so that they fall under the heading that precedes
        // the Steps entry in the table.
        for (const proce::BatchStep* s : shown)
            if (!s->section) out.push_back(option(*s));
        // Each section once, where its first step stands, with all of its steps.
        std::vector<std::string_view> sections;
        // Headings are compared by their text, so plug-ins that use the same heading share one
        // section, with the title of the first. For steps A (no section), B (X), C (Y) and D (X)
        // the output is A, then X with B and D, then Y with C.
        for (const proce::BatchStep* s : shown) {
            if (!s->section) continue;
            const std::string_view heading(s->section->heading);
            if (std::find(sections.begin(), sections.end(), heading) != sections.end()) continue;
            sections.push_back(heading);
            out.push_back(UsageEntry{K::Section, s->section->heading, s->section->title});
            for (const proce::BatchStep* t : shown)
                if (t->section && heading == t->section->heading) out.push_back(option(*t));
        }
    }
    return out;
}

// Columns a UTF-8 text takes: one per character.
std::size_t columns(std::string_view s) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "débito" has 7 bytes
    // and takes 6 columns.
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The text in lines of at most kWidth columns, the first starting at column `first` and
// the rest indented by `indent`; a word longer than a line stands alone.
std::string wrap(std::string_view text, std::size_t first, std::size_t indent) {
    // Works word by word, so a run of spaces shrinks to one. `lineEmpty` keeps a word that is too
    // long from causing a break on a line with nothing on it yet. The result ends in a newline,
    // even for an empty text such as that of a step without help.
    std::string out;
    std::size_t col = first;
    bool lineEmpty = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        const std::string_view word = text.substr(i, end - i);
        i = end + 1;
        if (word.empty()) continue;
        // The 1 is the space before the word. At column 95 a word of 4 columns still fits, 95 + 1
        // + 4 = 100, and one of 5 moves to the next line.
        if (!lineEmpty && col + 1 + columns(word) > kWidth) {
            out += '\n';
            out.append(indent, ' ');
            col = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++col;
        }
        out += word;
        col += columns(word);
        lineEmpty = false;
    }
    return out + '\n';
}

// man(7) text: backslashes escaped, the dashes of options ("--batch", "-1") as minus signs
// while those inside words stay hyphens ("plug-in"), characters beyond ASCII as groff's
// \[uXXXX], so the page reads the same whatever the reader's locale.
std::string roff(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // The start of the text counts as a space. In "--batch" the first dash follows that
            // and the second follows a dash, so both become "\-"; in "plug-in" the dash follows a
            // letter and stays.
            const char before = i == 0 ? ' ' : s[i - 1];
            const bool startsWord = before == ' ' || before == '(' || before == '"' || before == '-';
            if (c == '\\') out += "\\e";
            else if (c == '-' && startsWord) out += "\\-";
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For "é",
        // bytes C3 A9: one byte follows, C3 & 1F = 3, then (3 << 6) | 29 = E9, written as
        // \[u00E9].
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        std::uint32_t cp = c & (0x3F >> extra);
        // A sequence cut off by the end of the text stops here with the bits read so far, without
        // reading beyond it.
        for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\[u%04X]", static_cast<unsigned>(cp));
        out += buf;
        i += extra + 1;
    }
    // A line starting with a period or an apostrophe would be read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// Words of a command-line form: options in bold, names of values (upper case) in italics.
std::string roffForm(std::string_view form) {
    // "[--columnas LIST]" is split at the space, so the opening and closing brackets belong to
    // different words. It becomes [\fB\-\-columnas\fR \fILIST\fR]. "[options]" is one word and a
    // placeholder, not an option, so it is handled apart.
    std::string out;
    std::size_t i = 0;
    while (i < form.size()) {
        const std::size_t end = std::min(form.find(' ', i), form.size());
        std::string_view word = form.substr(i, end - i);
        i = end + 1;
        if (!out.empty()) out += ' ';
        // "[--columnas LIST]": the brackets stay roman around the option and its value.
        const bool opens = word.starts_with("[") && word != "[options]", closes = word.ends_with("]") && word != "[options]";
        if (opens) word.remove_prefix(1);
        if (closes) word.remove_suffix(1);
        if (opens) out += '[';
        if (word == "[options]") out += "[\\fIoptions\\fR]";
        else if (word.starts_with("-")) out += "\\fB" + roff(word) + "\\fR";
        else out += "\\fI" + roff(word) + "\\fR";
        if (closes) out += ']';
    }
    return out;
}

} // namespace

// The table as declared, with the Steps entry still in its place; the plug-ins' steps are added
// only by withSteps().
std::span<const UsageEntry> usageEntries() {
    return kEntries;
}

std::span<const char* const> usageSynopsis() {
    return kSynopsis;
}

bool isDocumentedOption(std::string_view name) {
    return findOption(name) != nullptr;
}

// An unknown name gives false, the same as a switch. preScan() builds on this when it meets a
// plug-in's option, and parseOptions() rejects such a name.
bool optionTakesValue(std::string_view name) {
    const UsageEntry* e = findOption(name);
    return e && std::string_view(e->term).find(' ') != std::string_view::npos;
}

std::string stepTerm(const proce::BatchStep& step) {
    // A choice lists its numbers: with 3 choices the term ends in " 0|1|2". It is tested first, so
    // a value name the step may also have is not shown. The option must not be null; withSteps()
    // leaves such steps out beforehand.
    std::string term = step.option;
    if (isChoice(step)) {
        for (int32_t i = 0; i < step.choices; ++i) term += (i == 0 ? " " : "|") + std::to_string(i);
    } else if (step.value) {
        term += std::string(" ") + step.value;
    }
    return term;
}

std::string usageText(const KnownSteps& steps) {
    std::string out;
    // The blanks are as wide as "Usage: ", 7 columns, so the forms line up below each other.
    for (std::size_t i = 0; i < kSynopsis.size(); ++i)
        out += std::string(i == 0 ? "Usage: " : "       ") + "quorvat-run " + kSynopsis[i] + '\n';
    out += '\n';
    std::deque<std::string> store;
    // Starting as if after a section keeps the opening text from getting a second blank line, as
    // one has just been written.
    K previous = K::Section;
    for (const UsageEntry& e : withSteps(steps, store)) {
        // withSteps() has already replaced the Steps entry, so its case adds nothing.
        switch (e.kind) {
        case K::Steps:
            break;
        case K::Section:
            out += std::string("\n") + e.text + ":\n";
            break;
        case K::Text:
            out += previous == K::Section ? "" : "\n";
            out += wrap(e.text, 0, 0);
            break;
        case K::Example:
            out += std::string("  ") + e.text + '\n';
            break;
        case K::Option:
        case K::Item: {
            // Separates a list from the paragraph or example before it; entries within a list
            // follow each other without a gap.
            if (previous == K::Text || previous == K::Example) out += '\n';
            // A term too long for its column has its text on the next line.
            std::string line = std::string("  ") + e.term;
            // The 2 is the smallest gap between term and text. "--alias NAME" with its indent
            // takes 14 columns and is padded by 8 to column 22. "--verificar MANIFEST" takes 22,
            // so 24 exceeds the limit and the text starts on a new line, again at column 22. That
            // is why wrap() gets the same start column in both cases.
            if (columns(line) + 2 > kTermColumn) line += '\n' + std::string(kTermColumn, ' ');
            else line += std::string(kTermColumn - columns(line), ' ');
            out += line + wrap(e.text, kTermColumn, kTermColumn);
            break;
        }
        }
        previous = e.kind;
    }
    return out;
}

// Walks the same entries as usageText() but writes man(7) requests, each of which must begin its
// line, so every piece added ends with a newline. The date field of .TH is left empty, and the
// page therefore depends only on the version, the table and the steps passed in.
std::string manPage(std::string_view version, const KnownSteps& steps) {
    std::string out;
    out += ".TH QUORVAT\\-RUN 1 \"\" \"Quorvat " + roff(version) + "\" \"User Commands\"\n";
    // No hyphenation: names of files, options and the system's Spanish words stay whole.
    out += ".nh\n";
    out += ".SH NAME\nquorvat\\-run \\- runs a Quorvat process plug-in, in its window or in batch mode\n";
    out += ".SH SYNOPSIS\n";
    // Without .br the formatter would join the forms into one paragraph.
    for (std::size_t i = 0; i < kSynopsis.size(); ++i)
        out += std::string(i == 0 ? "" : ".br\n") + "\\fBquorvat\\-run\\fR " + roffForm(kSynopsis[i]) + '\n';
    out += ".SH DESCRIPTION\n";
    std::deque<std::string> store;
    K previous = K::Section;
    for (const UsageEntry& e : withSteps(steps, store)) {
        switch (e.kind) {
        case K::Steps:
            break;
        case K::Section:
            // The page uses the section's heading, where --help uses its title.
            out += std::string(".SH ") + e.term + '\n';
            break;
        case K::Text:
            // The section request already starts a paragraph, so .PP is needed only after
            // something else.
            out += (previous == K::Section ? "" : ".PP\n") + roff(e.text) + '\n';
            break;
        case K::Example:
            // .nf turns filling off, so the example keeps its spacing and stays on one line of
            // output; .RS and .RE indent it.
            out += ".PP\n.RS\n.nf\n" + roff(e.text) + "\n.fi\n.RE\n";
            break;
        case K::Option:
            // An option's term has words of different kinds and goes through roffForm(). An item's
            // term, in the next case, is a single name and is set in bold as a whole.
            out += ".TP\n" + roffForm(e.term) + '\n' + roff(e.text) + '\n';
            break;
        case K::Item:
            out += ".TP\n\\fB" + roff(e.term) + "\\fR\n" + roff(e.text) + '\n';
            break;
        }
        previous = e.kind;
    }
    return out;
}

} // namespace runner
