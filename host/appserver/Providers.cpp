#include "Providers.h"

namespace appserver {

namespace {

bool sameParamName(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t c = x[i].unicode(), d = y[i].unicode();
        if (c == d) continue;
        if (c >= 0x80 || d >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        if (c >= 'a' && c <= 'z') c = char16_t(c - 32);
        if (d >= 'a' && d <= 'z') d = char16_t(d - 32);
        if (c != d) return false;
    }
    return true;
}

bool given(const data::TParams& client, const char* name) {
    const data::TParam* p = findParam(client, QString::fromLatin1(name));
    return p && !p->IsNull() && !p->AsString().trimmed().isEmpty();
}

QString none(const data::TParams&) { return QString(); }

QString ncmov(const data::TParams&) { return QStringLiteral("SELECT * FROM NM_NCMOV WHERE FEC_PROC = :PDTFEC_PROC"); }

// The account code arrives as read, possibly blank-filled to the field's width: the
// provider compares it without its trailing blanks (Adjust trims the value once). The
// range before the RTRIM test keeps the lookup on the key's index; where it ends depends
// on how the engine orders texts:
// - PostgreSQL orders texts by the database's collation, where a text followed by more
//   blanks still sorts after it: the codes with trailing blanks lie between the code and
//   the code filled with blanks to the column's 30 characters (P_COD_CUEN_BLANCOS);
// - SQLite compares texts byte by byte, so every code that is the wanted one followed by
//   blanks lies between the code and the code + ' ' + the highest character
//   (P_COD_CUEN_HASTA).
// An engine with neither block still finds the account, by the RTRIM test.
QString ncmco(const data::TParams&) {
    return QStringLiteral(
        "SELECT COD_CUEN, NOM_CUEN FROM NM_NCMCO\n"
        "WHERE COD_EMPR = :P_COD_EMPR AND COD_CONT = :P_COD_CONT\n"
        "  AND COD_CUEN >= :P_COD_CUEN"
        "{IF PG} AND COD_CUEN <= :P_COD_CUEN_BLANCOS{FI}"
        "{IF SQLite} AND COD_CUEN <= :P_COD_CUEN_HASTA{FI}"
        " AND RTRIM(COD_CUEN) = :P_COD_CUEN");
}

void ncmcoAdjust(data::TParams& p) {
    static const QString kCuenta = QStringLiteral("P_COD_CUEN"), kHasta = QStringLiteral("P_COD_CUEN_HASTA"),
                         kBlancos = QStringLiteral("P_COD_CUEN_BLANCOS");
    constexpr qsizetype kAnchoCodigo = 30;  // NM_NCMCO.COD_CUEN
    data::TParam* cuenta = findParam(p, kCuenta, 2);
    data::TParam* hasta = findParam(p, kHasta, 3);
    data::TParam* blancos = findParam(p, kBlancos, 2);
    if (!cuenta || cuenta->IsNull()) {
        if (hasta) hasta->Clear();
        if (blancos) blancos->Clear();
        return;
    }
    QString code = cuenta->AsString();
    qsizetype n = code.size();
    while (n > 0 && code[n - 1] == QLatin1Char(' ')) --n;
    code.truncate(n);
    cuenta->AsString(code);
    if (hasta) hasta->AsString(code + QLatin1Char(' ') + QChar(QChar::highSurrogate(0x10FFFF)) + QChar(QChar::lowSurrogate(0x10FFFF)));
    if (blancos) blancos->AsString(code.size() < kAnchoCodigo ? code.leftJustified(kAnchoCodigo, QLatin1Char(' ')) : code);
}

QString webse(const data::TParams&) {
    return QStringLiteral(
        "SELECT WES_URLU, WES_SERV, WES_PEUR, BDE_SERV, BDE_NOBD, BDE_USER, BDE_PASS, BDE_MOTO\n"
        "FROM GN_WEBSE\n"
        "WHERE COD_EMPR = :PSM_COD_EMPR AND RTRIM(TIP_SERV) = RTRIM(:PST_TIP_SERV)");
}

QString dloge(const data::TParams& client) {
    QString sql = QStringLiteral(
        "SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO\n"
        "FROM GN_DLOGE\n"
        "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP\n");
    if (given(client, "PST_COD_PROG")) sql += QStringLiteral("  AND UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))\n");
    sql += QStringLiteral("ORDER BY RMT_ERRO");
    return sql;
}

} // namespace

data::TParam* findParam(const data::TParams& params, const QString& name, int guess) {
    if (guess >= 0 && guess < params.Count() && sameParamName(params[guess].Name(), name)) return &params[guess];
    for (const auto& p : params)
        if (sameParamName(p->Name(), name)) return p.get();
    return nullptr;
}

const std::vector<ProviderSpec>& providerSpecs() {
    static const std::vector<ProviderSpec> specs{
        // The movement queries come with their clients, which list their columns; a request
        // without one is refused rather than answered with another column list.
        {"DtsPNmDncmo", true, none},    {"DtsPNmNcmov", true, ncmov},  {"DtsNmPlimo", true, none},
        {"DtsPTemporal", true, none},   {"DtsPNmNcmco", false, ncmco, ncmcoAdjust}, {"DtsPGnWebse", false, webse},
        {"DtsPGnDloge", false, dloge},
    };
    return specs;
}

} // namespace appserver
