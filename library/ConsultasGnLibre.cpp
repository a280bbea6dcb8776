/*
 * Re-runs queries with new parameter values, looks up political-division names, finds a data set's
 * counterpart in another instance of its owner, and takes words and SQL clauses out of text. Both
 * ReConsultar overloads go through reConsultar, which compares values with mismosValores and, when
 * they differ, writes them with asignar before opening. declararConsultasDivipol closes and sets
 * up the lookups that LocalQuerys later opens on demand and searches. Nothing is remembered here
 * between calls; the state lives in the data sets passed in.
 */
#include "ConsultasGnLibre.h"

#include "ui/Application.h"

#include "runtime/Exceptions.h"
#include "runtime/Text.h"

namespace GnLibre {

namespace {

using data::TParam;
using data::TParams;
using rt::Variant;
using rt::VarType;

// Either state means "no value given": mismosValores then reports a difference, and reConsultar
// leaves that parameter untouched.
bool vacio(const Variant& v) { return v.IsEmpty() || v.IsNull(); }

// The values are "the same" only when each one equals its parameter's value; a parameter
// without a value never equals one, and values that cannot be compared are different.
bool mismosValores(const TParams& params, const std::vector<Variant>& valores) {
    if (valores.empty()) return false;
    for (size_t i = 0; i < valores.size(); ++i) {
        const Variant& v = valores[i];
        if (vacio(v)) return false;
        const TParam& p = params[int(i)];
        if (p.IsNull()) return false;
        try {
            if (Variant::Compare(v, p.Value()) != 0) return false;
        } catch (const rt::EVariantError&) {
            return false;
        }
    }
    // Parameters beyond the end of the list were not compared; a caller that changes one directly
    // needs forzar to get new rows.
    return true;
}

// The parameter's declared type decides the setter; only when it is none of those listed does the
// value's own type decide, so an Integer value then goes in through AsInteger.
void asignar(TParam& p, const Variant& v) {
    using enum data::TFieldType;
    switch (p.DataType()) {
    case ftString: p.AsString(v.AsString()); return;
    case ftSmallint: p.AsSmallInt(v.AsInteger()); return;
    case ftInteger: case ftWord: case ftLongWord: case ftShortint: case ftByte: p.AsInteger(v.AsInteger()); return;
    case ftFloat: case ftCurrency: case ftSingle: p.AsFloat(v.AsDouble()); return;
    case ftDate: p.AsDate(v.AsDateTime()); return;
    case ftDateTime: p.AsDateTime(v.AsDateTime()); return;
    default: break;
    }
    switch (v.Type()) {
    case VarType::SmallInt: p.AsSmallInt(v.AsInteger()); return;
    case VarType::Integer: p.AsInteger(v.AsInteger()); return;
    case VarType::Double: case VarType::Currency: p.AsFloat(v.AsDouble()); return;
    case VarType::Date: p.AsDateTime(v.AsDateTime()); return;
    case VarType::String: p.AsString(v.AsString()); return;
    default: p.Value(v); return;
    }
}

void reConsultar(data::TDataSet& ds, TParams& params, const std::vector<Variant>& valores, bool forzar) {
    if (!forzar && ds.Active() && mismosValores(params, valores)) {
        if (!ds.IsEmpty()) ds.First();
        return;
    }
    // Closing comes before the assignments, so a failed conversion or a missing parameter does not
    // leave old rows open under new values.
    ds.Close();
    for (size_t i = 0; i < valores.size(); ++i) {
        // A skipped value is not written as null, the parameter keeps what it holds: after a run
        // with 5 and 7, the list 5 and null runs again with 5 and 7.
        if (vacio(valores[i])) continue;
        asignar(params[int(i)], valores[i]);
    }
    for (int i = 0; i < params.Count(); ++i) {
        const TParam& p = params[i];
        if (p.ParamType() == data::ptInput && p.IsNull())
            throw rt::Exception(QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                                    .arg(QString::number(i + 1), ds.Name()));
    }
    ds.Open();
    if (ds.Active() && !ds.IsEmpty()) ds.First();
}

// Upper case of the ASCII letters only, so positions stay those of the original text.
QString mayusculasAscii(const QString& s) {
    // Full Unicode upper-casing can lengthen a text ("ß" becomes "SS"), and SentenciaWhere and
    // VerOrden apply the positions found in this copy to the original.
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return r;
}

const QString kNoExiste = QStringLiteral("NO EXISTE");

void abrirConsulta(data::SClientDataSet* q, data::SDCOMConnection* conexion) {
    if (q->Active()) return;
    q->RemoteServer = conexion;
    q->ProviderName = QStringLiteral("DtsPTemporal");
    q->Open();
}

// Locate moves q to the matching record and the name is read from there, so a successful search
// changes the lookup's current record.
QString buscarNombre(data::SClientDataSet* q, const QString& campos, const Variant& claves, const QString& campoNombre,
                     const QString& siNoExiste) {
    return q->Locate(campos, claves) ? q->FieldByName(campoNombre)->AsString() : siNoExiste;
}

bool esCero(const Variant& v) {
    try {
        return Variant::Compare(v, Variant(int32_t(0))) == 0;
    } catch (const rt::EVariantError&) {
        return false;
    }
}

} // namespace

void ReConsultar(data::SClientDataSet& pQuery, const std::vector<Variant>& pVaValores, bool pBoForzar) {
    reConsultar(pQuery, pQuery.Params(), pVaValores, pBoForzar);
}

void ReConsultar(data::SQuery& pQuery, const std::vector<Variant>& pVaValores, bool pBoForzar) {
    reConsultar(pQuery, pQuery.Params(), pVaValores, pBoForzar);
}

void declararConsultasDivipol(const TConsultasDivipol& q) {
    using enum data::TFieldType;
    auto declarar = [](data::SClientDataSet* ds, const QString& sql, const QString& filtro) {
        // Closing and clearing the old fields first lets the set-up be repeated without adding the
        // same fields twice.
        ds->Close();
        ds->ClearFields();
        ds->CommandText = sql;
        ds->SQL = QStringList{sql};
        ds->Filter(filtro);
        ds->Filtered(true);
    };
    declarar(q.QryPais, QStringLiteral("select * from gn_paise"), QStringLiteral("cod_pais > 0"));
    q.QryPais->AddField(QStringLiteral("cod_pais"), ftSmallint).DisplayLabel(QStringLiteral("Pais"));
    q.QryPais->AddField(QStringLiteral("nom_pais"), ftString, 40).DisplayLabel(QStringLiteral("Nombre Pais"));
    q.QryPais->AddField(QStringLiteral("abr_pais"), ftString, 8);
    q.QryPais->AddField(QStringLiteral("ind_pais"), ftInteger);
    q.QryPais->AddField(QStringLiteral("cod_mone"), ftSmallint);
    q.QryPais->AddField(QStringLiteral("act_usua"), ftString, 8);
    q.QryPais->AddField(QStringLiteral("act_hora"), ftDateTime);
    q.QryPais->AddField(QStringLiteral("act_esta"), ftString, 1);

    // gn_divip holds several levels in one table: a row with cod_mpio 0 names a department in
    // nom_mpio, and the filter drops those whose cod_dpto is not positive.
    declarar(q.QryDpto, QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"),
             QStringLiteral("cod_dpto > 0"));
    q.QryDpto->AddField(QStringLiteral("cod_dpto"), ftSmallint);
    q.QryDpto->AddField(QStringLiteral("nom_mpio"), ftString, 30).DisplayLabel(QStringLiteral("Nombre Departamento"));
    q.QryDpto->AddField(QStringLiteral("cod_pais"), ftSmallint);

    declarar(q.QryMpio,
             QStringLiteral("select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0"),
             QStringLiteral("cod_mpio > 0"));
    q.QryMpio->AddField(QStringLiteral("cod_pais"), ftSmallint);
    q.QryMpio->AddField(QStringLiteral("cod_dpto"), ftSmallint);
    q.QryMpio->AddField(QStringLiteral("cod_mpio"), ftSmallint);
    q.QryMpio->AddField(QStringLiteral("nom_mpio"), ftString, 30);

    declarar(q.QryLoca, QStringLiteral("select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0"),
             QStringLiteral("cod_loca > 0"));
}

void LocalQuerys(const TConsultasDivipol& q, data::SDCOMConnection* DComConnection, const Variant& Pais,
                 const Variant& Dpto, const Variant& Mpio, const Variant& Loca, QString& NomPais, QString& NomDpto,
                 QString& NomMpio, QString& NomLoca) {
    abrirConsulta(q.QryPais, DComConnection);
    abrirConsulta(q.QryDpto, DComConnection);
    abrirConsulta(q.QryMpio, DComConnection);
    abrirConsulta(q.QryLoca, DComConnection);
    NomPais = buscarNombre(q.QryPais, QStringLiteral("cod_pais"), Pais, QStringLiteral("nom_pais"), kNoExiste);
    NomDpto = buscarNombre(q.QryDpto, QStringLiteral("cod_pais;cod_dpto"), rt::VarArrayOf({Pais, Dpto}),
                           QStringLiteral("nom_mpio"), kNoExiste);
    NomMpio = buscarNombre(q.QryMpio, QStringLiteral("cod_pais;cod_dpto;cod_mpio"), rt::VarArrayOf({Pais, Dpto, Mpio}),
                           QStringLiteral("nom_mpio"), kNoExiste);
    // Cleared first so that a null Loca does not leave the caller's earlier text in place.
    NomLoca = QString();
    // As declared, the lookup shows only localities above 0, so code 0 is not found and gives an
    // empty name, while a code such as 7 without a row gives kNoExiste.
    if (!Loca.IsNull())
        NomLoca = buscarNombre(q.QryLoca, QStringLiteral("cod_pais;cod_dpto;cod_mpio;cod_loca"),
                               rt::VarArrayOf({Pais, Dpto, Mpio, Loca}), QStringLiteral("nom_mpio"),
                               esCero(Loca) ? QString() : kNoExiste);
}

data::TDataSet* BuscarDataset(data::TDataSet* pDataset) {
    return BuscarDataset(pDataset, [](const QString& nombre) { return ui::Application()->FindComponent(nombre); });
}

data::TDataSet* BuscarDataset(data::TDataSet* pDataset, const std::function<QObject*(const QString&)>& buscarComponente) {
    if (!pDataset) return nullptr;
    const QObject* dueno = pDataset->parent();
    const QString nombreDueno = dueno ? dueno->objectName() : QString();
    if (!nombreDueno.contains(QLatin1Char('_'))) return pDataset;
    QObject* otro = buscarComponente ? buscarComponente(nombreDueno) : nullptr;
    if (!otro || pDataset->objectName().isEmpty()) return nullptr;
    // Searching for a plain QObject keeps two cases apart: no child of that name gives nullptr,
    // while a child of another class raises.
    QObject* encontrado = otro->findChild<QObject*>(pDataset->objectName());
    if (!encontrado) return nullptr;
    auto* ds = qobject_cast<data::TDataSet*>(encontrado);
    if (!ds) throw rt::Exception(QStringLiteral("Invalid class typecast"));
    return ds;
}

TArrayPalabras SepararPalabras(const QString& pStFrase) {
    TArrayPalabras palabras;
    QString palabra;
    auto cerrar = [&]() {
        if (!rt::Trim(palabra).isEmpty()) palabras << palabra;
        palabra.clear();
    };
    for (const QChar c : pStFrase) {
        if (c == QLatin1Char(' ')) cerrar();
        else palabra += c;
    }
    // The last word has no blank after it, so it is closed here. In "uno  dos" the second blank
    // closes an empty word, which is dropped.
    cerrar();
    return palabras;
}

QString SentenciaWhere(const data::SClientDataSet& pQry) {
    const QString& texto = pQry.CommandText;
    const QString mayus = mayusculasAscii(texto);
    const qsizetype inicio = mayus.indexOf(QLatin1String("WHERE"));
    if (inicio < 0) return QString();
    qsizetype clave = mayus.indexOf(QLatin1String("ORDER BY"));
    if (clave < 0) clave = mayus.indexOf(QLatin1String("GROUP BY"));
    // The clause ends two characters before the keyword: the separator right before it
    // is left out.
    const qsizetype largo = clave < 0 ? texto.size() - inicio : clave - 1 - inicio;
    // In "select * from t where a=1 order by b", WHERE is at 16 and ORDER BY at 26, so 26 - 1 - 16
    // = 9 characters are kept: "where a=1". A keyword found ahead of WHERE makes the length
    // negative and gives an empty text.
    return largo > 0 ? texto.mid(inicio, largo) : QString();
}

void VerOrden(data::SQuery& pQuery, const QString& pStFiltro) {
    pQuery.Close();
    const QString texto = pQuery.SQL.join(QLatin1Char('\n'));
    const qsizetype orden = mayusculasAscii(texto).indexOf(QLatin1String("ORDER BY"));
    if (orden >= 0) {
        // The kept text becomes the statement's lines again, as setting the list's text does.
        QStringList lineas = texto.left(orden).split(QLatin1Char('\n'));
        // A cut at the start of a line leaves a final newline: "select a", newline, "ORDER BY b"
        // becomes "select a" and an empty line, which is removed here.
        if (!lineas.isEmpty() && lineas.last().isEmpty()) lineas.removeLast();
        pQuery.SQL = lineas;
    }
    // The earlier ORDER BY has been cut by now, so repeated calls replace the order instead of
    // stacking clauses; a blank filter just removes it.
    if (!rt::Trim(pStFiltro).isEmpty()) pQuery.SQL << QStringLiteral(" ORDER BY ") + pStFiltro;
    pQuery.Open();
}

} // namespace GnLibre
