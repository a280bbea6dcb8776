// The module's data sets as declared: their statements, parameters and persistent fields.
#include "DatosModulo.h"

#include "CamposMovimiento.h"

#include "data/SClientDataSet.h"

#include <QObject>
#include <QStringList>

namespace nmplimo {

namespace {

using namespace data;

// The posting detail joined with the account names of the chart.
constexpr DefCampo kCamposPlimo2[] = {
    {"COD_EMPL", "A.COD_EMPL", data::ftFloat, 0, 0, "Identificación"},
    {"NRO_CONT", "A.NRO_CONT", data::ftFixedChar, 12, 0, "Contrato"},
    {"COD_CONT", "A.COD_CONT", data::ftSmallint, 0, 0, "Cód Contabilización"},
    {"CAM_RELA", "A.CAM_RELA", data::ftFixedChar, 20, 0, "Campo Relacionado"},
    {"COD_CONC", "A.COD_CONC", data::ftSmallint, 0, 0, "Cód Concepto"},
    {"TIP_CONT", "A.TIP_CONT", data::ftFixedChar, 1, 0, "Tipo de Contabilización"},
    {"VAL_TRAN", "A.VAL_TRAN", data::ftFloat, 0, 0, "Valor de la Transacción"},
    {"NAT_TRAN", "A.NAT_TRAN", data::ftFixedChar, 1, 0, "Naturaleza"},
    {"CCO_PART", "A.CCO_PART", data::ftSmallint, 0, 0, "Centro de Costo Partida"},
    {"CCO_CONT", "A.CCO_CONT", data::ftSmallint, 0, 0, "Centro de Costo Contrapartida"},
    {"TER_PART", "A.TER_PART", data::ftFloat, 0, 0, "Tercero Partida"},
    {"TER_CONT", "A.TER_CONT", data::ftFloat, 0, 0, "Tercero Contabilización"},
    {"CLA_PART", "A.CLA_PART", data::ftFixedChar, 2, 0, "Clase de Partida"},
    {"CLA_CONT", "A.CLA_CONT", data::ftFixedChar, 2, 0, "Clase de Contrapartida"},
    {"MAN_SCME", "A.MAN_SCME", data::ftFixedChar, 1, 0, "Maneja SCME"},
    {"CAM_ADI1", "A.CAM_ADI1", data::ftFixedChar, 30, 0, "Adicional 1"},
    {"CAM_ADI2", "A.CAM_ADI2", data::ftFixedChar, 30, 0, "Adicional 2"},
    {"CAM_ADI3", "A.CAM_ADI3", data::ftFixedChar, 30, 0, "Adicional 3"},
    {"CAM_ADI4", "A.CAM_ADI4", data::ftFixedChar, 30, 0, "Adicional 4"},
    {"CAM_ADI5", "A.CAM_ADI5", data::ftFixedChar, 30, 0, "Adicional 5"},
    {"TIP_NOMI", "A.TIP_NOMI", data::ftFixedChar, 1, 0, "Tipo de Nómina"},
    {"CUE_PART", "A.CUE_PART", data::ftFixedChar, 30, 0, "Cuenta Partida"},
    {"CUE_CONT", "A.CUE_CONT", data::ftFixedChar, 30, 0, "Cuenta Contrapartida"},
    {"OBS_ERVA", "A.OBS_ERVA", data::ftFixedChar, 250, 0, "Observación"},
    {"CAM_ADI6", "A.CAM_ADI6", data::ftFixedChar, 30, 0, "Adicional 6"},
    {"CAM_ADI7", "A.CAM_ADI7", data::ftFixedChar, 30, 0, "Adicional 7"},
    {"CAM_ADI8", "A.CAM_ADI8", data::ftFixedChar, 30, 0, "Adicional 8"},
    {"CAM_ADI9", "A.CAM_ADI9", data::ftFixedChar, 30, 0, "Adicional 9"},
    {"CAM_AD10", "A.CAM_AD10", data::ftFixedChar, 30, 0, "Adicional 10"},
    {"SUB_CUE1", "A.SUB_CUE1", data::ftFixedChar, 20, 0, "Subcuenta 1"},
    {"SUB_CUE2", "A.SUB_CUE2", data::ftFixedChar, 20, 0, "Subcuenta 2"},
    {"SUB_CUE3", "A.SUB_CUE3", data::ftFixedChar, 20, 0, "Subcuenta 3"},
    {"SUB_CUE4", "A.SUB_CUE4", data::ftFixedChar, 20, 0, "Subcuenta 4"},
    {"SUB_CUE5", "A.SUB_CUE5", data::ftFixedChar, 20, 0, "Subcuenta 5"},
    {"SUB_CTR1", "A.SUB_CTR1", data::ftFixedChar, 20, 0, "Subcuenta Contr 1"},
    {"SUB_CTR2", "A.SUB_CTR2", data::ftFixedChar, 20, 0, "Subcuenta Contr 2"},
    {"SUB_CTR3", "A.SUB_CTR3", data::ftFixedChar, 20, 0, "Subcuenta Contr 3"},
    {"SUB_CTR4", "A.SUB_CTR4", data::ftFixedChar, 20, 0, "Subcuenta Contr 4"},
    {"SUB_CTR5", "A.SUB_CTR5", data::ftFixedChar, 20, 0, "Subcuenta Contr 5"},
    {"TIP_REGC", "A.TIP_REGC", data::ftFixedChar, 2, 0, "Tipo Registro Contrapartida"},
    {"TIP_REGP", "A.TIP_REGP", data::ftFixedChar, 2, 0, "Tipo de Registro Partida"},
    {"TRE_PART", "A.TRE_PART", data::ftFixedChar, 7, 0, "Tercero Relacionado Part"},
    {"TRE_CONT", "A.TRE_CONT", data::ftString, 30, 0, "Tercero Relacionado Contra"},
    {"COD_TCXP", "A.COD_TCXP", data::ftFixedChar, 5, 0, "Cód Tipo CXP"},
    {"COD_TCXC", "A.COD_TCXC", data::ftFixedChar, 5, 0, "Cód Tipo CXC"},
    {"POR_DIST", "A.POR_DIST", data::ftFloat, 0, 0, "Porcentaje"},
    {"FEC_REGI", "A.FEC_REGI", data::ftDateTime, 0, 0, "Fecha de Registro"},
    {"VAL_BASE", "A.VAL_BASE", data::ftFloat, 0, 0, "Base"},
    {"TIP_ENTI", "A.TIP_ENTI", data::ftFixedChar, 5, 0, "Tipo de Entidad"},
    {"COD_ENTI", "A.COD_ENTI", data::ftSmallint, 0, 0, "Cód Entidad"},
    {"SUC_ENTI", "A.SUC_ENTI", data::ftSmallint, 0, 0, "Sucursal Entidad"},
    {"COD_IPRO", "A.COD_IPRO", data::ftSmallint, 0, 0, "Cód Identificador de Proceso"},
    {"COD_CUEN", "A.COD_CUEN", data::ftFixedChar, 30, 0, "Cuenta"},
    {"TIP_REGI", "A.TIP_REGI", data::ftFixedChar, 2, 0, "Tipo de Registro"},
    {"COD_CCOS", "A.COD_CCOS", data::ftSmallint, 0, 0, "Centro de Costo"},
    {"COD_TERC", "A.COD_TERC", data::ftFloat, 0, 0, "Tercero"},
    {"COD_CLAV", "A.COD_CLAV", data::ftFixedChar, 15, 0, "Clave"},
    {"NRO_DOCU", "A.NRO_DOCU", data::ftFixedChar, 20, 0, "Nro Documento"},
    {"FEC_DOCU", "A.FEC_DOCU", data::ftDateTime, 0, 0, "Fecha de Documento"},
    {"EST_MOVI", "A.EST_MOVI", data::ftFixedChar, 1, 0, "Estado Movimiento"},
    {"CCO_RELA", "A.CCO_RELA", data::ftFixedChar, 30, 0, "Centro Relacionado"},
    {"COD_TREL", "A.COD_TREL", data::ftFixedChar, 30, 0, "Tercero Relacionado"},
    {"TIP_GRUP", "A.TIP_GRUP", data::ftFixedChar, 1, 0, "Tipo de Grupo"},
    {"NRO_DORE", "A.NRO_DORE", data::ftFloat, 0, 0, "Documento Referencia"},
    {"CRP_DOCU", "A.CRP_DOCU", data::ftFixedChar, 20, 0, "Documento CRP"},
    {"REG_PROC", "A.REG_PROC", data::ftFixedChar, 1, 0, "Registro Procesado?"},
    {"COD_CUPR", "A.COD_CUPR", data::ftFixedChar, 30, 0, "Cód CUPR"},
    {"COD_CTPR", "A.COD_CTPR", data::ftFixedChar, 30, 0, "Cód CTPR"},
    {"COD_CCPR", "A.COD_CCPR", data::ftFixedChar, 30, 0, "Cód CCPR"},
    {"COD_CPPR", "A.COD_CPPR", data::ftFixedChar, 30, 0, "Cód CPPR"},
    {"CTA_CEOP", "A.CTA_CEOP", data::ftSmallint, 0, 0, "Cuenta Centro de Operaciones"},
    {"CTR_CEOP", "A.CTR_CEOP", data::ftSmallint, 0, 0, "Contrapartida Centro de Operaciones"},
    {"CTA_UNES", "A.CTA_UNES", data::ftSmallint, 0, 0, "Cuenta Unidad Negocio"},
    {"CTR_UNES", "A.CTR_UNES", data::ftSmallint, 0, 0, "Contrapartida Unidad Negocio"},
    {"NOV_SGSS", "A.NOV_SGSS", data::ftFixedChar, 1, 0, "Nov SGSS"},
    {"NOM_CUEN", "B.NOM_CUEN", data::ftFixedChar, 60, kRequerido, "Nombre Cuenta"},
};

// The account of the provider's own query.
constexpr DefCampo kCamposNcmco[] = {
    {"COD_CUEN", nullptr, data::ftFixedChar, 30, kRequerido, ""},
    {"NOM_CUEN", nullptr, data::ftFixedChar, 60, kRequerido, ""},
};

// The web-service settings of the provider's own query.
constexpr DefCampo kCamposWebse[] = {
    {"WES_URLU", nullptr, data::ftString, 255, 0, ""},
    {"WES_SERV", nullptr, data::ftFixedChar, 100, kRequerido, ""},
    {"WES_PEUR", nullptr, data::ftFixedChar, 100, kRequerido, ""},
    {"BDE_SERV", nullptr, data::ftString, 100, 0, ""},
    {"BDE_NOBD", nullptr, data::ftString, 20, 0, ""},
    {"BDE_USER", nullptr, data::ftString, 20, 0, ""},
    {"BDE_PASS", nullptr, data::ftString, 20, 0, ""},
    {"BDE_MOTO", nullptr, data::ftFixedChar, 1, 0, ""},
};

// Gives the data set its statement in both forms, the list of lines and the single text, from one
// argument so the two agree at this point. Code that later replaces one of them has to replace the
// other as well.
void ponerSentencia(SClientDataSet& ds, const QStringList& lines) {
    ds.SQL = lines;
    // The line break is what separates the clauses, since the lines passed in carry no blank at
    // their ends: "SELECT X" and "FROM T" become "SELECT X\nFROM T", where a plain concatenation
    // would run X and FROM together.
    ds.CommandText = lines.join(QLatin1Char('\n'));
}

} // namespace

// Only the settings shared by the module's data sets are made here. The result still needs its
// matching declararCds function before it is opened, and a server connection, which the module
// gives it when the form is bound. The object is created with `owner` as its parent, so the caller
// holds a borrowed pointer and has no need to delete it.
SClientDataSet* nuevoConjuntoDatos(QObject* owner, const char* name, const char* provider) {
    auto* ds = new SClientDataSet(owner);
    ds->Name(QString::fromLatin1(name));
    ds->ProviderName = QString::fromLatin1(provider);
    // Where a query declared below is limited to one company, the number reaches it through an
    // explicit parameter (PSM_COD_EMPR or P_COD_EMPR) that the caller sets before opening, as
    // DireccionServicio does for CdsGnWebse.
    ds->Company = 0;
    ds->SAuditFields = false;
    return ds;
}

// An inner join on company, COD_CONT, account and the five SUB_CUE columns: a movement stays in
// the result only when all eight pairs are equal. A NULL in one of them, say SUB_CUE3, equals
// nothing in SQL and leaves that movement out, so the record count shown is that of the matched
// rows, not of NM_DNCMO. The declararCds functions add parameters and fields without clearing
// earlier ones, so each is meant for a newly created data set.
void declararCdsNmPlimo2(SClientDataSet& ds) {
    ponerSentencia(ds, {QStringLiteral("SELECT ") + listaSeleccion(kCamposPlimo2),
                        QStringLiteral("FROM NM_DNCMO A, NM_NCMCO B"),
                        QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR"),
                        QStringLiteral("AND A.COD_CONT = B.COD_CONT"),
                        QStringLiteral("AND A.COD_CUEN = B.COD_CUEN"),
                        QStringLiteral("AND A.SUB_CUE1 = B.SUB_CUE1"),
                        QStringLiteral("AND A.SUB_CUE2 = B.SUB_CUE2"),
                        QStringLiteral("AND A.SUB_CUE3 = B.SUB_CUE3"),
                        QStringLiteral("AND A.SUB_CUE4 = B.SUB_CUE4"),
                        QStringLiteral("AND A.SUB_CUE5 = B.SUB_CUE5"),
                        QStringLiteral("AND A.FEC_PROC = :PDTFEC_PROC")});
    // The name repeats the statement's :PDTFEC_PROC marker without its colon. The two have to be
    // renamed together, or the marker is left with no value.
    ds.Params().CreateParam(ftDate, QStringLiteral("PDTFEC_PROC"), ptInput);
    // The same table produced the select list above, so a column added to or removed from
    // kCamposPlimo2 changes the statement and the persistent fields in one step.
    declararCampos(ds, kCamposPlimo2);
}

// One table and no join to the chart of accounts: the account name is the calculated field
// DtfNomCuen, which CdsNmNcmovCalcFields fills record by record. The caller sets both the date and
// the company before opening.
void declararCdsNmNcmov(SClientDataSet& ds) {
    // The ledger reads these columns only: the other 34 of the table would be read, typed
    // and held for every movement to no end. The lines are the same as from all of them.
    ponerSentencia(ds, {QStringLiteral("SELECT ") + listaSeleccion(kCamposComprobante),
                        QStringLiteral("FROM NM_NCMOV WHERE FEC_PROC = :PDTFEC_PROC AND COD_EMPR = :PSM_COD_EMPR")});
    // The date is declared here with neither type nor direction, so this declaration does not tell
    // the data layer what kind of value to expect; that is left to the value the caller assigns.
    ds.Params().CreateParam(ftUnknown, QStringLiteral("PDTFEC_PROC"), ptUnknown);
    ds.Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);
    declararCampos(ds, kCamposComprobante);
}

// No statement is set because the provider holds the query, so these parameter names are an
// agreement with it and cannot be changed on this side alone. Company, account and COD_CONT
// together pick the account, as the same account code can exist under several COD_CONT values.
void declararCdsNmNcmco(SClientDataSet& ds) {
    ds.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"), ptInput);
    ds.Params().CreateParam(ftString, QStringLiteral("P_COD_CUEN"), ptInput);
    ds.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_CONT"), ptInput);
    // NOM_CUEN comes back up to 60 characters wide; the handler that asked then cuts it to the
    // width of its own DtfNomCuen.
    declararCampos(ds, kCamposNcmco);
}

// The query is again the provider's own. DireccionServicio closes the data set, sets the session's
// company and service type "C", opens it and treats an empty result as missing settings, so a
// company without such a row cannot post.
void declararCdsGnWebse(SClientDataSet& ds) {
    ds.Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);
    ds.Params().CreateParam(ftString, QStringLiteral("PST_TIP_SERV"), ptInput);
    declararCampos(ds, kCamposWebse);
}

// The join to BI_EMPLE supplies the employee's internal code and also filters: a movement whose
// employee has no row there for the same company is not loaded. With 100 movements of which 2 lack
// their employee, this data set holds 98 records.
void declararCdsNmDncmo(SClientDataSet& ds) {
    // FEC_PROC is written without an alias, which works as long as just one of the two tables has
    // a column of that name.
    ponerSentencia(ds, {QStringLiteral("SELECT ") + listaSeleccion(kCamposMovimiento),
                        QStringLiteral("FROM NM_DNCMO D, BI_EMPLE B"),
                        QStringLiteral("WHERE B.COD_EMPR = D.COD_EMPR"),
                        QStringLiteral("AND B.COD_EMPL = D.COD_EMPL"),
                        QStringLiteral("AND FEC_PROC = :PDTFEC_PROC"),
                        QStringLiteral("AND D.COD_EMPR = :PSM_COD_EMPR")});
    // Both parameters match those of declararCdsHuella in name and type, so the load and its
    // fingerprint can be given the same date and company.
    ds.Params().CreateParam(ftDateTime, QStringLiteral("PDTFEC_PROC"), ptInput);
    ds.Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);
    declararCampos(ds, kCamposMovimiento);
}

// Returns one row even for a date without movements: CANTIDAD is then 0 and the other two are
// NULL. It reads NM_DNCMO without the employee join, so CANTIDAD may exceed the records of
// CdsNmDncmo; compare a fingerprint with another fingerprint, not with a record count. On SQLite,
// amounts 10.50 and 0.25 give "10.75 1075". The modulo keeps each term small: ten amounts of 1E16
// would be 1E19 cents, beyond a 64-bit integer, while 10000001.00 adds just 93. Edits that cancel,
// one amount up 5 and another down 5, can leave count and sum unchanged; ULTIMA is there to show
// them.
void declararCdsHuella(SClientDataSet& ds) {
    // The sum as the engine adds it, exactly: on PostgreSQL each amount's text is the
    // shortest exact form of its value, added as a decimal; SQLite adds floating point
    // (15 digits at 1E16 miss a cent), so beside its sum goes an exact integer sum of each
    // amount's cents modulo a prime.
    ponerSentencia(ds, {QStringLiteral("SELECT COUNT(*) AS CANTIDAD,"),
                        QStringLiteral("{IF PG}CAST(SUM(CAST(CAST(VAL_TRAN AS TEXT) AS NUMERIC)) AS VARCHAR(200)){FI}"
                                       "{IF SQLite}CAST(SUM(VAL_TRAN) AS TEXT) || ' ' || "
                                       "CAST(SUM(CAST(VAL_TRAN * 100 AS INTEGER) % 1000000007) AS TEXT){FI} AS SUMA,"),
                        QStringLiteral("CAST(MAX(ACT_HORA) AS VARCHAR(40)) AS ULTIMA"),
                        QStringLiteral("FROM NM_DNCMO WHERE FEC_PROC = :PDTFEC_PROC AND COD_EMPR = :PSM_COD_EMPR")});
    // No persistent fields are declared after the parameters, so the aliases CANTIDAD, SUMA and
    // ULTIMA are the only names the results have. Renaming one in the statement means changing its
    // reader too.
    ds.Params().CreateParam(ftDateTime, QStringLiteral("PDTFEC_PROC"), ptInput);
    ds.Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);
}

} // namespace nmplimo
