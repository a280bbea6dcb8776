#pragma once

// The account lookup of the movement data sets: the chart's name of each account they
// show, asked of the chart once per account and run.

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace data {
class SClientDataSet;
class TDataSet;
class TField;
} // namespace data

namespace nmplimo {

/// The names of the calculated field DtfNomCuen of the movement data sets, from the chart
/// of accounts. Names found are kept (by company, chart and account code as read) until
/// olvidar(), so a walk asks the chart once per account; a lookup that fails is not kept.
class NombresCuenta {
public:
    /// `consulta`: the chart's lookup (parameters P_COD_EMPR, P_COD_CUEN, P_COD_CONT; field
    /// NOM_CUEN). `conCampos`: up to three data sets whose declared fields are kept between
    /// calls (they live as long as their data set); any other is looked up each time.
    NombresCuenta(data::SClientDataSet& consulta, std::initializer_list<const data::TDataSet*> conCampos);

    /// Fills DtfNomCuen of the current record of `DataSet` from the chart, cut to that
    /// field's width.
    void calcular(data::TDataSet* DataSet);
    /// The name calcular() would write for record `pInRegistro` (1-based) of `DataSet`,
    /// read in place without moving the data set. Raises what the lookup raises.
    QString nombreDe(data::TDataSet& DataSet, int pInRegistro);
    /// Forgets the names found: the next lookup of each account asks the chart again.
    void olvidar() noexcept { mNombresCuenta.clear(); }

private:
    struct CuentaClave {
        int16_t empresa;
        int16_t plan;
        QString cuenta;
        bool operator==(const CuentaClave& o) const {
            return empresa == o.empresa && plan == o.plan && cuenta == o.cuenta;
        }
    };
    friend size_t qHash(const CuentaClave& k, size_t seed) noexcept {
        return qHashMulti(seed, k.empresa, k.plan, k.cuenta);
    }

    /// The fields the account-name handler reads and writes, per data set that asks.
    struct CamposCuenta {
        const data::TDataSet* ds = nullptr;
        data::TField* cuenta = nullptr;
        data::TField* plan = nullptr;
        data::TField* nombre = nullptr;
    };
    const CamposCuenta& camposCuenta(data::TDataSet* ds);
    /// The name of an account, from the run's names or looked up once and kept.
    const QString& nombreCuenta(const CuentaClave& clave);

    data::SClientDataSet* CdsNmNcmco;
    std::array<const data::TDataSet*, 3> mConCampos{};
    CamposCuenta mCampos[4];  // the three data sets given, any other
    /// Account names of the current run, uncut.
    QHash<CuentaClave, QString> mNombresCuenta;
    /// The key of the current record, read into the same text every time.
    CuentaClave mClaveActual{0, 0, QString()};
};

} // namespace nmplimo
