#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace nmplimo {

/// The columns of the interface record, in order: CAMPO1 to CAMPO34 of the export's files,
/// named as the ledger's titles name them. The ledger posting line fills the same columns
/// with its own contents and writes its own set of them (FormatoComprobantes).
enum class Columna : int {
    DocumentDate, DocType, DocNo, PostingDate, Curr, Rate, TranslDate, RefDoc, HeaderText, ItemNbr,
    DocumentInd, AccType, DCInd, Account, NewCCode, AmountLC, Amount, TaxInd, BusArea, PaymTerms,
    PaymMeth, PaymBlockInd, BaselDate, Allocation, ItemTxt, ValueDate, TaxCode, WBS, CostCenter,
    ProfitCenter, PostingKey, SpecialGLIndic, InvoiceRef, SCBInd,
    kCount
};

inline constexpr int kColumnas = static_cast<int>(Columna::kCount);

/// What the code knows of one column.
struct DefColumna {
    Columna columna;
    /// The movement fields the export record's value comes from, for messages; null for a
    /// fixed or derived text.
    const char* origen;
    /// Emptied before every movement: the export's builder fills it only in some cases.
    bool limpiar;
};

/// One row per column, in column order. Adding a column is one name in Columna, one row
/// here and its rule (RegistroDelMovimiento, and ConstructorRegistro, which a test holds to
/// it); the check below refuses a table that is short or out of order.
inline constexpr std::array<DefColumna, kColumnas> kDefColumnas = {{
    {Columna::DocumentDate, nullptr, false},
    {Columna::DocType, nullptr, false},
    {Columna::DocNo, nullptr, true},
    {Columna::PostingDate, nullptr, false},
    {Columna::Curr, nullptr, false},
    {Columna::Rate, nullptr, true},
    {Columna::TranslDate, nullptr, true},
    {Columna::RefDoc, "TIP_CONT", false},
    {Columna::HeaderText, "TIP_CONT", false},
    {Columna::ItemNbr, nullptr, false},
    {Columna::DocumentInd, nullptr, false},
    {Columna::AccType, "SUB_CUE2", false},
    {Columna::DCInd, "NAT_TRAN", true},
    {Columna::Account, "SUB_CUE1, COD_TREL", false},
    {Columna::NewCCode, nullptr, true},
    {Columna::AmountLC, nullptr, true},
    {Columna::Amount, "VAL_TRAN", false},
    {Columna::TaxInd, nullptr, true},
    {Columna::BusArea, "COD_INTE", false},
    {Columna::PaymTerms, nullptr, true},
    {Columna::PaymMeth, nullptr, true},
    {Columna::PaymBlockInd, nullptr, true},
    {Columna::BaselDate, nullptr, true},
    {Columna::Allocation, nullptr, true},
    {Columna::ItemTxt, "COD_CUEN, DtfNomCuen", false},
    {Columna::ValueDate, nullptr, true},
    {Columna::TaxCode, "SUB_CUE2", true},
    {Columna::WBS, "CCO_RELA", false},
    {Columna::CostCenter, "CCO_RELA", false},
    {Columna::ProfitCenter, nullptr, true},
    {Columna::PostingKey, nullptr, true},
    {Columna::SpecialGLIndic, nullptr, true},
    {Columna::InvoiceRef, "COD_EMPL", true},
    {Columna::SCBInd, "COD_CONC", true},
}};

namespace detalle {
// A row left out leaves a value-initialised row at the end, naming the first column.
constexpr bool columnasCompletas() {
    for (std::size_t i = 0; i < kDefColumnas.size(); ++i)
        if (static_cast<std::size_t>(kDefColumnas[i].columna) != i) return false;
    return true;
}
} // namespace detalle

static_assert(detalle::columnasCompletas(), "kDefColumnas needs one row per Columna, in order");

constexpr std::size_t indice(Columna c) { return static_cast<std::size_t>(c); }
constexpr const DefColumna& defColumna(Columna c) { return kDefColumnas[indice(c)]; }

/// The record's columns a format writes, in the order it writes them.
using ConjuntoColumnas = std::span<const Columna>;

/// Every column of the record, in order: what the flat and JSON files write.
inline constexpr std::array<Columna, kColumnas> kColumnasRegistro = [] {
    std::array<Columna, kColumnas> c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = kDefColumnas[i].columna;
    return c;
}();

} // namespace nmplimo
