#pragma once

#include "FormatoSalida.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace nmplimo {

/// A column of the ledger's lines: the record's column and the ledger's title for it.
struct ColumnaComprobante {
    Columna columna;
    const char* titulo;
};

/// The ledger's columns, in the order of its title line and of every line: its own set,
/// so a column the export's record gains changes neither.
inline constexpr ColumnaComprobante kTitulosComprobante[] = {
    {Columna::DocumentDate, "Document date"},
    {Columna::DocType, "DocType"},
    {Columna::DocNo, "Doc No"},
    {Columna::PostingDate, "Posting Date"},
    {Columna::Curr, "Curr."},
    {Columna::Rate, "Rate"},
    {Columna::TranslDate, "Transl.Date"},
    {Columna::RefDoc, "Ref.Doc"},
    {Columna::HeaderText, "Header Text"},
    {Columna::ItemNbr, "ItemNbr"},
    {Columna::DocumentInd, "Document Ind"},
    {Columna::AccType, "AccType"},
    {Columna::DCInd, "D/C Ind."},
    {Columna::Account, "Account"},
    {Columna::NewCCode, "New C/code"},
    {Columna::AmountLC, "AmountLC"},
    {Columna::Amount, "Amount"},
    {Columna::TaxInd, "Tax Ind"},
    {Columna::BusArea, "Bus.Area"},
    {Columna::PaymTerms, "PaymTerms"},
    {Columna::PaymMeth, "PaymMeth"},
    {Columna::PaymBlockInd, "PaymBlockInd"},
    {Columna::BaselDate, "Basel.Date"},
    {Columna::Allocation, "Allocation"},
    {Columna::ItemTxt, "ItemTxt"},
    {Columna::ValueDate, "ValueDate"},
    {Columna::TaxCode, "TaxCode"},
    {Columna::WBS, "WBS"},
    {Columna::CostCenter, "Cost center"},
    {Columna::ProfitCenter, "Profit center"},
    {Columna::PostingKey, "Posting Key"},
    {Columna::SpecialGLIndic, "Special GL indic"},
    {Columna::InvoiceRef, "Invoice Ref"},
    {Columna::SCBInd, "SCB Ind"},
};

/// The columns alone, as the renderings take them.
inline constexpr auto kColumnasComprobante = [] {
    std::array<Columna, std::size(kTitulosComprobante)> c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = kTitulosComprobante[i].columna;
    return c;
}();

/// The ledger posting file: the title line, one tab-separated line per movement (the
/// interface record's columns with the ledger's contents), and the grand totals as its
/// closing text. A run spreads over numbered files, each closed by a bridge line when
/// another follows.
class FormatoComprobantes final : public FormatoSalida {
public:
    /// `carpeta` + "/" + NombreComprobante(numero); the date plays no part.
    QString nombreArchivo(const QString& carpeta, rt::TDateTime fecha, int32_t numero) const override;
    QString etiqueta() const override { return QStringLiteral("Generar Comprobantes"); }
    ConjuntoColumnas columnas() const override { return kColumnasComprobante; }
    /// The title line and its line break.
    QString apertura() const override;
    /// The values of its columns, each followed by a tab, then CR LF.
    void agregarRegistro(const TRegistroInterfaz& r, QString& out) const override;
    /// The value of none of its columns may hold a tab or line break.
    void comprobar(const TRegistroInterfaz& r, int32_t movimiento) const override;
    bool conTotales() const override { return true; }
    /// "\t\t\t\tD\t" debits "\tC\t" credits, then "\r\r" and the line's own CR LF.
    QString cierre(const TotalesCorrida& totales) const override;

    /// The bridge line: 25 values each followed by a tab, no line break. `obsErva` goes in
    /// Ref.Doc, Header Text and ItemTxt, `cuentaPuente` in Account, `importe` (already a
    /// number text) in Amount. A value holding a tab, a line break or another control
    /// character would add a column or forge a line: rt::EConvertError "Movimiento <n>: el
    /// campo <campo> de la línea puente contiene un tabulador, un salto de línea o un
    /// carácter de control", n being `movimiento`.
    static QString lineaPuente(rt::TDateTime fecha, const QString& obsErva, int32_t contador, const QString& natTran,
                               const QString& cuentaPuente, const QString& importe, int32_t movimiento);
};

const FormatoComprobantes& formatoComprobantes();

/// Whether a text holds a control character (tabs and line breaks included).
bool tieneControl(QStringView s);

/// The refusal of a bridge account that holds a tab, a line break or another control
/// character, before any file is written: rt::Exception "La cuenta contable puente contiene
/// un tabulador, un salto de línea o un carácter de control". Nothing for a sound one.
void comprobarCuentaPuente(const QString& cuenta);

} // namespace nmplimo
