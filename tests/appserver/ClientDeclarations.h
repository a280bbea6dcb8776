/*
 * Sets up client data sets by hand: each function takes a data set and a server connection, binds
 * the two to a named provider, then adds parameters and fields in a fixed order. One function
 * supplies its own SQL text, while the other leaves the statement to the provider. Nothing is
 * opened here, so the caller still has to give the parameters their values and open the set.
 */
#pragma once

// The interface module's client data sets as it declares them (persistent fields in
// order, parameters), for tests and benchmarks of the application server.

#include "data/SClientDataSet.h"

#include <QString>

namespace qvtest {

// The inner join drops a movement whose company and employee have no row in BI_EMPLE. The last
// three columns, ACT_USUA, ACT_ESTA and ACT_HORA, are selected but get no field below: 32 columns,
// 29 data fields.
inline const QString kDncmoStatement = QStringLiteral(
    "SELECT D.COD_EMPR, D.COD_EMPL, D.NRO_CONT, B.COD_INTE, D.COD_CONT, D.CAM_RELA, D.COD_CONC, D.TIP_CONT, "
    "D.VAL_TRAN, D.NAT_TRAN, D.CUE_PART, D.COD_CUEN, D.CUE_CONT, D.OBS_ERVA, D.SUB_CUE1, D.SUB_CUE2, D.SUB_CUE3, "
    "D.SUB_CUE4, D.SUB_CUE5, D.SUB_CTR1, D.SUB_CTR2, D.SUB_CTR3, D.SUB_CTR4, D.SUB_CTR5, D.NRO_DOCU, D.FEC_DOCU, "
    "D.EST_MOVI, D.CCO_RELA, D.COD_TREL, D.ACT_USUA, D.ACT_ESTA, D.ACT_HORA\n"
    "FROM NM_DNCMO D, BI_EMPLE B\n"
    "WHERE B.COD_EMPR = D.COD_EMPR\n"
    "AND B.COD_EMPL = D.COD_EMPL\n"
    "AND FEC_PROC = :PDTFEC_PROC");

/// CdsNmDncmo: 30 fields, DtfNomCuen calculated; parameter PDTFEC_PROC (date-time).
inline void declareCdsNmDncmo(data::SClientDataSet& cds, data::SDCOMConnection* server) {
    using enum data::TFieldType;
    cds.Name(QStringLiteral("CdsNmDncmo"));
    cds.RemoteServer = server;
    cds.ProviderName = QStringLiteral("DtsPNmDncmo");
    cds.CommandText = kDncmoStatement;
    cds.SQL = QStringList{kDncmoStatement};
    // Clearing first leaves exactly one parameter, whatever the set held before.
    cds.Params().Clear();
    cds.Params().CreateParam(ftDateTime, QStringLiteral("PDTFEC_PROC"));
    auto fixed = [&](const char* name, int size) { cds.AddField(QLatin1String(name), ftFixedChar, size); };
    cds.AddField(QStringLiteral("COD_EMPR"), ftSmallint);
    cds.AddField(QStringLiteral("COD_EMPL"), ftFloat);
    fixed("NRO_CONT", 12);
    cds.AddField(QStringLiteral("COD_INTE"), ftString, 20);
    cds.AddField(QStringLiteral("COD_CONT"), ftSmallint);
    fixed("CAM_RELA", 20);
    cds.AddField(QStringLiteral("COD_CONC"), ftSmallint);
    fixed("TIP_CONT", 1);
    cds.AddField(QStringLiteral("VAL_TRAN"), ftFloat);
    fixed("NAT_TRAN", 1);
    fixed("CUE_PART", 30);
    fixed("COD_CUEN", 30);
    fixed("CUE_CONT", 30);
    // The SELECT returns no such column, so the field must be marked calculated. It keeps its
    // place between CUE_CONT and OBS_ERVA.
    cds.AddField(QStringLiteral("DtfNomCuen"), ftString, 60, data::fkCalculated);
    fixed("OBS_ERVA", 250);
    // These eleven columns share one type and width, and the list follows the order of the SELECT.
    for (const char* n : {"SUB_CUE1", "SUB_CUE2", "SUB_CUE3", "SUB_CUE4", "SUB_CUE5", "SUB_CTR1", "SUB_CTR2", "SUB_CTR3",
                          "SUB_CTR4", "SUB_CTR5", "NRO_DOCU"})
        fixed(n, 20);
    cds.AddField(QStringLiteral("FEC_DOCU"), ftDateTime);
    fixed("EST_MOVI", 1);
    cds.AddField(QStringLiteral("CCO_RELA"), ftString, 100);
    fixed("COD_TREL", 30);
}

/// CdsNmNcmco: the provider's own statement; P_COD_EMPR, P_COD_CUEN, P_COD_CONT.
inline void declareCdsNmNcmco(data::SClientDataSet& cds, data::SDCOMConnection* server) {
    using enum data::TFieldType;
    cds.Name(QStringLiteral("CdsNmNcmco"));
    cds.RemoteServer = server;
    cds.ProviderName = QStringLiteral("DtsPNmNcmco");
    // No CommandText is assigned here, so the parameter names have to match those in the
    // provider's statement.
    cds.Params().Clear();
    cds.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
    cds.Params().CreateParam(ftString, QStringLiteral("P_COD_CUEN"));
    cds.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_CONT"));
    cds.AddField(QStringLiteral("COD_CUEN"), ftFixedChar, 30).Required(true);
    cds.AddField(QStringLiteral("NOM_CUEN"), ftFixedChar, 60).Required(true);
}

} // namespace qvtest
