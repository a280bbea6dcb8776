#pragma once

#include "FormatoSalida.h"

namespace nmplimo {

/// The ledger posting file: the title line, one tab-separated line per movement (the
/// interface record's columns with the ledger's contents), and the grand totals as its
/// closing text. A run spreads over numbered files, each closed by a bridge line when
/// another follows.
class FormatoComprobantes final : public FormatoSalida {
public:
    /// `carpeta` + "/" + NombreComprobante(numero); the date plays no part.
    QString nombreArchivo(const QString& carpeta, rt::TDateTime fecha, int32_t numero) const override;
    QString etiqueta() const override { return QStringLiteral("Generar Comprobantes"); }
    /// The title line and its line break.
    QString apertura() const override;
    /// The 34 values, each followed by a tab, then CR LF.
    void agregarRegistro(const TRegistroInterfaz& r, QString& out) const override;
    /// The value of no column may hold a tab or line break.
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
