#include "FinDeCorrida.h"

#include "DNmPlimo.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "library/UGnLibre.h"
#include "runtime/Manifest.h"
#include "runtime/RunState.h"
#include "runtime/Variant.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <charconv>
#include <cmath>
#include <string>
#include <QFileInfo>

namespace nmplimo {

namespace {

constexpr int kErroresMostrados = 5;

// The first entries of the client error list, read in place (the list is not moved).
QStringList primerosErrores(int* total) {
    QStringList errores;
    *total = 0;
    if (!DtmGnLibre || !DtmGnLibre->CdsRptErrores || !DtmGnLibre->CdsRptErrores->Active()) return errores;
    data::SClientDataSet& lista = *DtmGnLibre->CdsRptErrores;
    *total = lista.RecordCount();
    const int campo = lista.FieldByName(QStringLiteral("TXT_ERRO"))->Index();
    for (int i = 1; i <= *total && i <= kErroresMostrados; ++i) {
        // The report's bold markup is for the printed report only.
        QString texto = rt::VarToStr(lista.valueAt(i, campo));
        texto.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
        errores << texto;
    }
    return errores;
}

} // namespace

QString MensajeDetenido(int64_t escritos, int64_t total) {
    return QStringLiteral("Proceso detenido por el usuario: se escribieron %1 de %2 movimientos").arg(escritos).arg(total);
}

QString MensajeRecorridoDescuadrado(int64_t recorridos, int64_t leidos) {
    return QStringLiteral("El recorrido no corresponde a la lectura: se recorrieron %1 movimientos de %2 leídos")
        .arg(recorridos)
        .arg(leidos);
}

QString MensajeSinNaturaleza(int64_t numero, const QString& naturaleza) {
    return QStringLiteral("Movimiento %1: la naturaleza '%2' no es débito (D) ni crédito (C): se escribió sin indicador de "
                          "débito o crédito")
        .arg(numero)
        .arg(rt::escapeControls(naturaleza));  // a stored tab or line break stays one line
}

bool ImporteARevisar(QStringView escrito) {
    int cifras = 0;
    for (QChar c : escrito) {
        if (c == QLatin1Char('E') || c == QLatin1Char('e')) return true;
        if (c.isDigit()) ++cifras;
    }
    // Fewer than 15 significant digits: the general form wrote the value as it is.
    return cifras >= 15;
}

bool ImporteInexacto(double valor, QStringView escrito, QChar sep) {
    if (!ImporteARevisar(escrito)) return false;
    if (escrito.contains(QLatin1Char('E')) || escrito.contains(QLatin1Char('e'))) return true;
    std::string texto = escrito.toString().toStdString();
    for (char& c : texto)
        if (c == char(sep.unicode())) c = '.';
    double leido = 0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), leido);
    if (r.ec != std::errc()) return true;
    return std::fabs(leido - valor) >= 0.005;
}

QString MensajeImporteInexacto(int64_t numero, double valor, const QString& escrito) {
    // The shortest exact form without an exponent, as the payroll holds it.
    char corto[512];
    auto r = std::to_chars(corto, corto + sizeof corto, valor, std::chars_format::fixed);
    if (r.ec != std::errc()) r = std::to_chars(corto, corto + sizeof corto, valor);
    return QStringLiteral("Movimiento %1: el importe %2 se escribe como %3")
        .arg(numero)
        .arg(QString::fromLatin1(corto, int(r.ptr - corto)), escrito);
}

void MostrarMensajeFinal(bool conErrores, rt::RunResult& resultado) {
    QStringList partes;
    if (!resultado.summary.isEmpty())
        partes << QStringList(QStringList{resultado.summary} + resultado.changes).join(QLatin1Char('\n'));
    // What a post sent and heard; in a dry run, what would have been written or posted.
    if (!resultado.notes.isEmpty()) partes << resultado.notes.join(QLatin1Char('\n'));
    if (!resultado.files.isEmpty()) {
        QStringList rutas;
        for (const QString& a : resultado.files) rutas << QDir::toNativeSeparators(QFileInfo(a).absoluteFilePath());
        partes << (rutas.size() == 1 ? QStringLiteral("Archivo escrito:\n") : QStringLiteral("Archivos escritos:\n")) +
                      rutas.join(QLatin1Char('\n'));
    }
    int total = 0;
    const QStringList errores = primerosErrores(&total);
    if (!errores.isEmpty()) {
        QString bloque = QStringLiteral("Errores:\n") + errores.join(QLatin1Char('\n'));
        if (total > errores.size())
            bloque += QStringLiteral("\n(y %1 más en el reporte de errores)").arg(total - errores.size());
        partes << bloque;
    }
    // Set before the message: the host maps the outcome, never the message's text, and a
    // modal box may stay up a while.
    resultado.outcome = conErrores ? rt::RunOutcome::EndedWithErrors : rt::RunOutcome::Succeeded;
    if (DtmGnLibre) resultado.errors = DtmGnLibre->ErroresRegistrados();
    ui::ShowMessage(conErrores ? kMsgConErrores : kMsgSinErrores,
                    conErrores ? ui::MessageKind::Warning : ui::MessageKind::Information, partes.join(QStringLiteral("\n\n")));
}

} // namespace nmplimo
