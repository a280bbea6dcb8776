#pragma once

#include "data/DataSet.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SQuery.h"

#include "runtime/Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Query helpers of the general library: re-querying with parameter values, the
// political-division names of a code, a data set in a second instance of its owner, words
// of a phrase, and the WHERE and ORDER BY clauses of a statement. The module TDtmGnLibre
// forwards its operations here and hands over its lookup data sets.

namespace GnLibre {

/// The words of a phrase, in order.
using TArrayPalabras = QStringList;

/// Re-runs `pQuery` with `pVaValores` (value i for the parameter at position i).
/// It re-queries when `pBoForzar` is true, the data set is closed, or the values are not
/// those its parameters hold (an empty list, or a value that is empty, null or differs
/// from its parameter's current value, is "not the same"); otherwise it only moves to the
/// first record. Re-querying closes the data set, assigns every value that is neither
/// empty nor null with the setter its parameter's declared type selects (a value that
/// does not convert fails with the runtime's conversion error), checks the parameters,
/// opens, and moves to the first record.
///
/// Errors: an input parameter still null after the assignment raises rt::Exception
/// "No se ha asignado el parámetro <position from 1> de la consulta <data set name>" and
/// leaves the data set closed; a list longer than the parameter list raises
/// rt::EListError "List index out of bounds (n)"; errors of the open reach the caller.
void ReConsultar(data::SClientDataSet& pQuery, const std::vector<rt::Variant>& pVaValores, bool pBoForzar = false);
void ReConsultar(data::SQuery& pQuery, const std::vector<rt::Variant>& pVaValores, bool pBoForzar = false);

/// The module's four political-division lookups (QryPais, QryDpto, QryMpio, QryLoca).
struct TConsultasDivipol {
    data::SClientDataSet* QryPais = nullptr;
    data::SClientDataSet* QryDpto = nullptr;
    data::SClientDataSet* QryMpio = nullptr;
    data::SClientDataSet* QryLoca = nullptr;
};

/// Gives the four lookups (closed) their statements, filters (active) and fields as the
/// module declares them.
void declararConsultasDivipol(const TConsultasDivipol& pQrys);

/// The names of a political-division code. Each lookup that is not open is bound to
/// `DComConnection`, given the provider "DtsPTemporal" and opened (its own statement);
/// open ones are searched as loaded. A country, department or municipality without a row
/// gives "NO EXISTE"; the locality is "" when `Loca` is null, its name when found, else
/// "NO EXISTE" unless `Loca` is 0. Searches compare exactly and see only the rows that
/// pass each lookup's filter. Errors of opening a lookup reach the caller.
void LocalQuerys(const TConsultasDivipol& pQrys, data::SDCOMConnection* DComConnection, const rt::Variant& Pais,
                 const rt::Variant& Dpto, const rt::Variant& Mpio, const rt::Variant& Loca, QString& NomPais,
                 QString& NomDpto, QString& NomMpio, QString& NomLoca);

/// The data set named like `pDataset` in the top-level component named like the owner of
/// `pDataset`, when that owner's name holds "_" (a second or later instance of a form or
/// module); otherwise `pDataset` itself. `buscarComponente` finds a top-level component by
/// name (the default: ui::Application()->FindComponent). Nothing found gives nullptr.
///
/// Errors: a component found that is not a data set raises rt::Exception
/// "Invalid class typecast".
data::TDataSet* BuscarDataset(data::TDataSet* pDataset);
data::TDataSet* BuscarDataset(data::TDataSet* pDataset, const std::function<QObject*(const QString&)>& buscarComponente);

/// The words of `pStFrase`: only the blank separates words; a word that trims to nothing
/// is left out, the others are kept untrimmed (they may hold tabs and other controls).
TArrayPalabras SepararPalabras(const QString& pStFrase);

/// The WHERE clause of `pQry`'s CommandText: from the first "WHERE" (any letter case,
/// also inside a word) up to two characters before the first "ORDER BY", or else before
/// the first "GROUP BY", or else to the end; "" without "WHERE". Text as written.
QString SentenciaWhere(const data::SClientDataSet& pQry);

/// Closes `pQuery`, cuts its SQL before the first "ORDER BY" (any letter case), adds the
/// line " ORDER BY " + `pStFiltro` when `pStFiltro` is not blank, and opens it again.
/// Errors of the open reach the caller.
void VerOrden(data::SQuery& pQuery, const QString& pStFiltro);

} // namespace GnLibre
