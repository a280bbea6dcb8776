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

QString dncmo(const data::TParams&) {
    return QStringLiteral(
        "SELECT D.COD_EMPR, D.COD_EMPL, D.NRO_CONT, B.COD_INTE, D.COD_CONT, D.CAM_RELA, D.COD_CONC, D.TIP_CONT,\n"
        "       D.VAL_TRAN, D.NAT_TRAN, D.CUE_PART, D.COD_CUEN, D.CUE_CONT, D.OBS_ERVA, D.SUB_CUE1, D.SUB_CUE2,\n"
        "       D.SUB_CUE3, D.SUB_CUE4, D.SUB_CUE5, D.SUB_CTR1, D.SUB_CTR2, D.SUB_CTR3, D.SUB_CTR4, D.SUB_CTR5,\n"
        "       D.NRO_DOCU, D.FEC_DOCU, D.EST_MOVI, D.CCO_RELA, D.COD_TREL, D.ACT_USUA, D.ACT_ESTA, D.ACT_HORA\n"
        "FROM NM_DNCMO D, BI_EMPLE B\n"
        "WHERE B.COD_EMPR = D.COD_EMPR\n"
        "AND B.COD_EMPL = D.COD_EMPL\n"
        "AND FEC_PROC = :PDTFEC_PROC");
}

QString ncmov(const data::TParams&) { return QStringLiteral("SELECT * FROM NM_NCMOV WHERE FEC_PROC = :PDTFEC_PROC"); }

QString plimo(const data::TParams&) {
    return QStringLiteral(
        "SELECT A.COD_EMPL, A.NRO_CONT, A.COD_CONT, A.CAM_RELA, A.COD_CONC, A.TIP_CONT, A.VAL_TRAN, A.NAT_TRAN,\n"
        "       A.CCO_PART, A.CCO_CONT, A.TER_PART, A.TER_CONT, A.CLA_PART, A.CLA_CONT, A.MAN_SCME, A.CAM_ADI1,\n"
        "       A.CAM_ADI2, A.CAM_ADI3, A.CAM_ADI4, A.CAM_ADI5, A.TIP_NOMI, A.CUE_PART, A.CUE_CONT, A.OBS_ERVA,\n"
        "       A.CAM_ADI6, A.CAM_ADI7, A.CAM_ADI8, A.CAM_ADI9, A.CAM_AD10, A.SUB_CUE1, A.SUB_CUE2, A.SUB_CUE3,\n"
        "       A.SUB_CUE4, A.SUB_CUE5, A.SUB_CTR1, A.SUB_CTR2, A.SUB_CTR3, A.SUB_CTR4, A.SUB_CTR5, A.TIP_REGC,\n"
        "       A.TIP_REGP, A.TRE_PART, A.TRE_CONT, A.COD_TCXP, A.COD_TCXC, A.POR_DIST, A.FEC_REGI, A.VAL_BASE,\n"
        "       A.TIP_ENTI, A.COD_ENTI, A.SUC_ENTI, A.COD_IPRO, A.COD_CUEN, A.TIP_REGI, A.COD_CCOS, A.COD_TERC,\n"
        "       A.COD_CLAV, A.NRO_DOCU, A.FEC_DOCU, A.EST_MOVI, A.CCO_RELA, A.COD_TREL, A.TIP_GRUP, A.NRO_DORE,\n"
        "       A.CRP_DOCU, A.REG_PROC, A.COD_CUPR, A.COD_CTPR, A.COD_CCPR, A.COD_CPPR, A.CTA_CEOP, A.CTR_CEOP,\n"
        "       A.CTA_UNES, A.CTR_UNES, A.NOV_SGSS, B.NOM_CUEN\n"
        "FROM NM_DNCMO A, NM_NCMCO B\n"
        "WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_CONT = B.COD_CONT AND A.COD_CUEN = B.COD_CUEN\n"
        "  AND A.SUB_CUE1 = B.SUB_CUE1 AND A.SUB_CUE2 = B.SUB_CUE2 AND A.SUB_CUE3 = B.SUB_CUE3\n"
        "  AND A.SUB_CUE4 = B.SUB_CUE4 AND A.SUB_CUE5 = B.SUB_CUE5\n"
        "  AND A.FEC_PROC = :PDTFEC_PROC");
}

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
        {"DtsPNmDncmo", true, dncmo},   {"DtsPNmNcmov", true, ncmov},  {"DtsNmPlimo", true, plimo},
        {"DtsPTemporal", true, none},   {"DtsPNmNcmco", false, ncmco, ncmcoAdjust}, {"DtsPGnWebse", false, webse},
        {"DtsPGnDloge", false, dloge},
    };
    return specs;
}

} // namespace appserver
