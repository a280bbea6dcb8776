#pragma once

#include <array>
#include <cstddef>

namespace nmplimo {

/// The 34 columns of the interface record, in order, named by their ledger column titles.
/// The export record ("CAMPO1" to "CAMPO34") and the ledger posting line share them.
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
    const char* titulo;  ///< the title of the ledger's title line
    /// The movement fields the export record's value comes from, for messages; null for a
    /// fixed or derived text.
    const char* origen;
    /// Emptied before every movement: the export's builder fills it only in some cases.
    bool limpiar;
};

/// One row per column, in column order. Adding a column is one row here and one name in
/// Columna; the checks below refuse a table that is short, out of order or untitled.
inline constexpr std::array<DefColumna, kColumnas> kDefColumnas = {{
    {Columna::DocumentDate, "Document date", nullptr, false},
    {Columna::DocType, "DocType", nullptr, false},
    {Columna::DocNo, "Doc No", nullptr, true},
    {Columna::PostingDate, "Posting Date", nullptr, false},
    {Columna::Curr, "Curr.", nullptr, false},
    {Columna::Rate, "Rate", nullptr, true},
    {Columna::TranslDate, "Transl.Date", nullptr, true},
    {Columna::RefDoc, "Ref.Doc", "TIP_CONT", false},
    {Columna::HeaderText, "Header Text", "TIP_CONT", false},
    {Columna::ItemNbr, "ItemNbr", nullptr, false},
    {Columna::DocumentInd, "Document Ind", nullptr, false},
    {Columna::AccType, "AccType", "SUB_CUE2", false},
    {Columna::DCInd, "D/C Ind.", "NAT_TRAN", true},
    {Columna::Account, "Account", "SUB_CUE1, COD_TREL", false},
    {Columna::NewCCode, "New C/code", nullptr, true},
    {Columna::AmountLC, "AmountLC", nullptr, true},
    {Columna::Amount, "Amount", "VAL_TRAN", false},
    {Columna::TaxInd, "Tax Ind", nullptr, true},
    {Columna::BusArea, "Bus.Area", "COD_INTE", false},
    {Columna::PaymTerms, "PaymTerms", nullptr, true},
    {Columna::PaymMeth, "PaymMeth", nullptr, true},
    {Columna::PaymBlockInd, "PaymBlockInd", nullptr, true},
    {Columna::BaselDate, "Basel.Date", nullptr, true},
    {Columna::Allocation, "Allocation", nullptr, true},
    {Columna::ItemTxt, "ItemTxt", "COD_CUEN, DtfNomCuen", false},
    {Columna::ValueDate, "ValueDate", nullptr, true},
    {Columna::TaxCode, "TaxCode", "SUB_CUE2", true},
    {Columna::WBS, "WBS", "CCO_RELA", false},
    {Columna::CostCenter, "Cost center", "CCO_RELA", false},
    {Columna::ProfitCenter, "Profit center", nullptr, true},
    {Columna::PostingKey, "Posting Key", nullptr, true},
    {Columna::SpecialGLIndic, "Special GL indic", nullptr, true},
    {Columna::InvoiceRef, "Invoice Ref", "COD_EMPL", true},
    {Columna::SCBInd, "SCB Ind", "COD_CONC", true},
}};

namespace detalle {
// A row left out leaves a value-initialised row at the end: untitled and out of order.
constexpr bool columnasCompletas() {
    for (std::size_t i = 0; i < kDefColumnas.size(); ++i)
        if (static_cast<std::size_t>(kDefColumnas[i].columna) != i || kDefColumnas[i].titulo == nullptr) return false;
    return true;
}
} // namespace detalle

static_assert(detalle::columnasCompletas(), "kDefColumnas needs one titled row per Columna, in order");

constexpr std::size_t indice(Columna c) { return static_cast<std::size_t>(c); }
constexpr const DefColumna& defColumna(Columna c) { return kDefColumnas[indice(c)]; }

} // namespace nmplimo
