#pragma once

#include "data/Param.h"

#include <QString>
#include <vector>

namespace appserver {

/// A provider of the application server, as clients name it in ProviderName.
///
/// Providers that take the client's statement (TakesCommandText) run the text the client
/// data set sends, with its parameters; when a client sends none they run their default
/// statement, if they have one. The others run only their own statement and refuse a
/// client text. Values always travel as bound parameters.
struct ProviderSpec {
    const char* Name;
    bool TakesCommandText;
    /// The provider's own (or default) statement for a request: it may depend on which
    /// client parameters are given; what differs between engines stands in `{IF KIND}`
    /// blocks of the text. An empty text: the provider has none.
    QString (*Statement)(const data::TParams& client);
    /// Adjusts the statement's parameters once the client's values are in (may be null).
    void (*Adjust)(data::TParams& statement) = nullptr;
};

/// Every provider the server serves (names compare without regard to letter case):
/// - "DtsPNmDncmo": client text only (the movement query of a process date, with the
///   employee's internal code, comes with the interface's data set).
/// - "DtsPNmNcmov": client text; default "SELECT * FROM NM_NCMOV WHERE FEC_PROC = :PDTFEC_PROC".
/// - "DtsNmPlimo": client text only (the posting detail joined with the account names).
/// - "DtsPTemporal": client text only (no default).
/// - "DtsPNmNcmco": one account: P_COD_EMPR, P_COD_CUEN, P_COD_CONT; fields COD_CUEN,
///   NOM_CUEN. Codes compare with trailing blanks removed on both sides (a code read from a
///   fixed-width field finds the account; leading blanks still count).
/// - "DtsPGnWebse": the web-service settings row of a company and service type:
///   PSM_COD_EMPR, PST_TIP_SERV; fields WES_URLU, WES_SERV, WES_PEUR, BDE_SERV, BDE_NOBD,
///   BDE_USER, BDE_PASS, BDE_MOTO.
/// - "DtsPGnDloge": the error-log rows of a company and log number (PSM_COD_EMPR,
///   PIN_RMT_LOGP), of one program when PST_COD_PROG is given and not blank (letter case
///   and trailing blanks ignored), in the order they were written; fields COD_EMPR,
///   RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO.
const std::vector<ProviderSpec>& providerSpecs();

/// The parameter of that name (letter case ignored), or nullptr; `guess` is the position
/// to try first. Cheaper than TParams::FindParam for the ASCII names statements use.
data::TParam* findParam(const data::TParams& params, const QString& name, int guess = 0);

} // namespace appserver
