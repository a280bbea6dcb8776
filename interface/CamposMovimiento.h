#pragma once

#include "data/FieldTypes.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace data { class SClientDataSet; class TDataSet; class TField; }

namespace nmplimo {

/// What sets a declared field apart.
enum MarcaCampo : uint8_t {
    kRequerido = 1,  ///< the field is required
    kCalculado = 2,  ///< filled by the data set's calculate-fields handler: no column of the query
    kSinCampo = 4,   ///< selected by the query, but the data set has no field for it
    kLeido = 8,      ///< read by the record's builder, which looks it up once when it is made
};

/// One field of a data set: its name, the select list's expression it is read from, its
/// type, its size and the title the grids give it.
struct DefCampo {
    const char* nombre;
    const char* origen;     ///< in the select list ("D.VAL_TRAN"); null for a field of no column
    data::TFieldType tipo;  ///< ftFixedChar: a fixed-width (blank-filled) text
    int tamano;             ///< characters of a text; 0 for the other types
    uint8_t marcas;         ///< MarcaCampo
    const char* titulo;     ///< UTF-8; empty keeps the name
};

/// The fields of the export's movement query (CdsNmDncmo: NM_DNCMO D joined with the
/// employee B), in the order of the data set's fields; the select list is the rows with an
/// origin, in this order. A new movement field is one row here: the query, the data set's
/// fields and the builder's handles come from it.
inline constexpr DefCampo kCamposMovimiento[] = {
    {"COD_EMPR", "D.COD_EMPR", data::ftSmallint, 0, 0, "Empresa"},
    {"COD_EMPL", "D.COD_EMPL", data::ftFloat, 0, kLeido, "Identificación Empleado"},
    {"NRO_CONT", "D.NRO_CONT", data::ftFixedChar, 12, 0, "Nro Contrato"},
    {"COD_INTE", "B.COD_INTE", data::ftString, 20, kLeido, "Código Interno"},
    {"COD_CONT", "D.COD_CONT", data::ftSmallint, 0, 0, "Cód Contabilización"},
    {"CAM_RELA", "D.CAM_RELA", data::ftFixedChar, 20, 0, "Campo Relacionado"},
    {"COD_CONC", "D.COD_CONC", data::ftSmallint, 0, kLeido, "Concepto"},
    {"TIP_CONT", "D.TIP_CONT", data::ftFixedChar, 1, kLeido, "Tipo Contabilización"},
    {"VAL_TRAN", "D.VAL_TRAN", data::ftFloat, 0, kLeido, "Valor"},
    {"NAT_TRAN", "D.NAT_TRAN", data::ftFixedChar, 1, kLeido, "Naturaleza"},
    {"CUE_PART", "D.CUE_PART", data::ftFixedChar, 30, 0, "Cuenta Partida"},
    {"COD_CUEN", "D.COD_CUEN", data::ftFixedChar, 30, kLeido, "Cuenta"},
    {"CUE_CONT", "D.CUE_CONT", data::ftFixedChar, 30, 0, "Cuenta Contrapartida"},
    {"DtfNomCuen", nullptr, data::ftString, 60, kCalculado | kLeido, "Nombre Cuenta"},
    {"OBS_ERVA", "D.OBS_ERVA", data::ftFixedChar, 250, 0, "Observaciones"},
    {"SUB_CUE1", "D.SUB_CUE1", data::ftFixedChar, 20, kLeido, "Subcuenta 1"},
    {"SUB_CUE2", "D.SUB_CUE2", data::ftFixedChar, 20, kLeido, "Subcuenta 2"},
    {"SUB_CUE3", "D.SUB_CUE3", data::ftFixedChar, 20, 0, "Subcuenta 3"},
    {"SUB_CUE4", "D.SUB_CUE4", data::ftFixedChar, 20, 0, "Subcuenta 4"},
    {"SUB_CUE5", "D.SUB_CUE5", data::ftFixedChar, 20, 0, "Subcuenta 5"},
    {"SUB_CTR1", "D.SUB_CTR1", data::ftFixedChar, 20, 0, "Subcuenta Cont 1"},
    {"SUB_CTR2", "D.SUB_CTR2", data::ftFixedChar, 20, 0, "Subcuenta Cont 2"},
    {"SUB_CTR3", "D.SUB_CTR3", data::ftFixedChar, 20, 0, "Subcuenta Cont 3"},
    {"SUB_CTR4", "D.SUB_CTR4", data::ftFixedChar, 20, 0, "Subcuenta Cont 4"},
    {"SUB_CTR5", "D.SUB_CTR5", data::ftFixedChar, 20, 0, "Subcuenta Cont 5"},
    {"NRO_DOCU", "D.NRO_DOCU", data::ftFixedChar, 20, 0, "Nro Documento"},
    {"FEC_DOCU", "D.FEC_DOCU", data::ftDateTime, 0, 0, "Fecha de Documento"},
    {"EST_MOVI", "D.EST_MOVI", data::ftFixedChar, 1, 0, "Estado Movimiento"},
    {"CCO_RELA", "D.CCO_RELA", data::ftString, 100, kLeido, "Centro Relacionado"},
    {"COD_TREL", "D.COD_TREL", data::ftFixedChar, 30, kLeido, "Tercero Relacionado"},
    // The audit columns come along with the movement; nothing reads them.
    {"ACT_USUA", "D.ACT_USUA", data::ftUnknown, 0, kSinCampo, ""},
    {"ACT_ESTA", "D.ACT_ESTA", data::ftUnknown, 0, kSinCampo, ""},
    {"ACT_HORA", "D.ACT_HORA", data::ftUnknown, 0, kSinCampo, ""},
};

/// The fields of the ledger's movements (CdsNmNcmov, NM_NCMOV): only the columns the ledger
/// reads, whatever the export's record adds.
inline constexpr DefCampo kCamposComprobante[] = {
    {"COD_CONT", "COD_CONT", data::ftSmallint, 0, kRequerido, "Cód Contabilización"},
    {"COD_CUEN", "COD_CUEN", data::ftFixedChar, 30, kRequerido | kLeido, "Cuenta"},
    {"SUB_CUE1", "SUB_CUE1", data::ftFixedChar, 20, kRequerido | kLeido, "Subcuenta 1"},
    {"SUB_CUE2", "SUB_CUE2", data::ftFixedChar, 20, kRequerido | kLeido, "Subcuenta 2"},
    {"TIP_CONT", "TIP_CONT", data::ftFixedChar, 1, kRequerido | kLeido, "Tipo de Contabilización"},
    {"VAL_TRAN", "VAL_TRAN", data::ftFloat, 0, kRequerido | kLeido, "Valor de la Transacción"},
    {"NAT_TRAN", "NAT_TRAN", data::ftFixedChar, 1, kRequerido | kLeido, "Naturaleza"},
    {"OBS_ERVA", "OBS_ERVA", data::ftFixedChar, 250, 0, "Observaciones"},
    {"CCO_RELA", "CCO_RELA", data::ftFixedChar, 30, kLeido, "Centro Relacionado"},
    {"COD_TREL", "COD_TREL", data::ftFixedChar, 30, kLeido, "Tercero Relacionado"},
    {"DtfNomCuen", nullptr, data::ftString, 20, kCalculado | kLeido, "Nombre Cuenta"},
};

/// The select list of a table's rows with an origin, in order: "D.COD_EMPR, D.COD_EMPL, ...".
QString listaSeleccion(std::span<const DefCampo> campos);

/// Declares a table's fields on a data set, in order (rows kSinCampo left out).
void declararCampos(data::SClientDataSet& ds, std::span<const DefCampo> campos);

/// Declares the rows marked kLeido as data fields (a calculated one too) on an in-memory
/// data set, typed and sized as the table gives them: what a builder needs to read.
void declararCamposLeidos(data::SClientDataSet& ds, std::span<const DefCampo> campos);

/// A field a builder reads, named as in `Tabla`: the name is looked up when the code is
/// compiled, so a name the table lacks, or a row not marked kLeido, does not build.
template <const auto& Tabla>
struct CampoLeido {
    consteval CampoLeido(const char* nombre) : indice(posicion(nombre)) {}
    std::size_t indice;

private:
    static consteval std::size_t posicion(std::string_view nombre) {
        for (std::size_t i = 0; i < std::size(Tabla); ++i)
            if (nombre == Tabla[i].nombre) {
                if (!(Tabla[i].marcas & kLeido)) throw "the field is not marked kLeido in its table";
                return i;
            }
        throw "no field of that name in the table";
    }
};

/// Looks up the rows of `campos` marked kLeido in `ds` into `out` (the others stay null);
/// returns the data set's message for the first one it lacks ("Field 'X' not found"), or
/// an empty text.
QString buscarCamposLeidos(const data::TDataSet& ds, std::span<const DefCampo> campos, std::span<const data::TField*> out);

/// The fields of a data set that a builder reads (the rows of `Tabla` marked kLeido), looked
/// up once. It holds the data set's field objects: make one per run, like the builder.
template <const auto& Tabla>
class CamposLeidos {
public:
    explicit CamposLeidos(const data::TDataSet& ds) : mFalta(buscarCamposLeidos(ds, Tabla, mCampos)) {}

    /// Whether the data set has every field the builder reads.
    bool completos() const { return mFalta.isEmpty(); }
    /// The message of the first field it lacks: the data set's own "Field 'X' not found".
    const QString& falta() const { return mFalta; }
    /// Null only when !completos().
    const data::TField* operator[](CampoLeido<Tabla> c) const { return mCampos[c.indice]; }

private:
    std::array<const data::TField*, std::size(Tabla)> mCampos{};
    QString mFalta;
};

using CamposDelMovimiento = CamposLeidos<kCamposMovimiento>;
using CamposDelComprobante = CamposLeidos<kCamposComprobante>;

} // namespace nmplimo
