// What batch mode does with each option in this form: the controls named here are the form's
// own (UNmPlimo.ui, the menu items UNmPlimo.cpp adds, the base's query and accept buttons).
#include "PasosLote.h"

#include "interface/TiposProceso.h"

#include <iterator>
#include <string_view>

namespace nmplimo {

namespace {

using proce::BatchAction;
using proce::BatchActionKind;
using proce::BatchPhase;
using proce::BatchStep;

// The ledger menu item loads its own movements and checks the date itself: the query
// button would load the export's, which it never reads.
constexpr BatchAction kFecha[] = {
    {BatchActionKind::Type, "EdtFecProc"},
    {BatchActionKind::Press, "QVDBQbe1", "--comprobantes"},
};
constexpr BatchAction kRuta[] = {{BatchActionKind::Type, "EdtPathFiles"}};
constexpr BatchAction kPuente[] = {{BatchActionKind::Type, "EdtCtaPte"}};
constexpr BatchAction kComprobantes[] = {{BatchActionKind::Press, "MnuGenerarComprobantes"}};
constexpr BatchAction kTipo[] = {
    {BatchActionKind::Choose, "RgpTipProc", "--comprobantes"},
    {BatchActionKind::Press, "BitBtnAcepta", "--comprobantes"},
};
constexpr BatchAction kErrores[] = {{BatchActionKind::Press, "BitBtnErrores"}};
constexpr BatchAction kBalance[] = {{BatchActionKind::Press, "MnuBalanceExportacion"}};

constexpr proce::BatchSection kComprobantesSeccion = {"LEDGER POSTING FILE", "Ledger posting file (batch mode)"};

constexpr int32_t cuantas(const auto& acciones) { return int32_t(std::size(acciones)); }

// In the order they are done; the help shows them by section, each in this order.
BatchStep kPasos[] = {
    {.option = "--fecha", .value = "TEXT",
     .help = "typed into the process date box, then the query button is pressed",
     .phase = BatchPhase::Input, .actions = kFecha, .actionCount = cuantas(kFecha)},
    {.option = "--ruta", .value = "TEXT", .help = "typed into the destination box (a folder, or a .json file)",
     .phase = BatchPhase::Input, .actions = kRuta, .actionCount = cuantas(kRuta)},
    {.option = "--puente", .value = "TEXT", .help = "typed into the bridge-account box after --ruta",
     .phase = BatchPhase::Input, .actions = kPuente, .actionCount = cuantas(kPuente), .section = &kComprobantesSeccion},
    {.option = "--comprobantes", .value = nullptr,
     .help = "the menu item \"Generar Comprobantes\" is chosen in place of --tipo and the accept button: the files "
             "NN-Comprobantes go to the --ruta folder. The query button is not pressed: the date is only typed, and "
             "the item's own checks (date, destination, bridge account) stop the run with status 2",
     .phase = BatchPhase::Run, .actions = kComprobantes, .actionCount = cuantas(kComprobantes),
     .section = &kComprobantesSeccion},
    {.option = "--tipo", .value = nullptr,
     .help = "the process type chosen (default 0); then the accept button is pressed",
     .phase = BatchPhase::Run, .actions = kTipo, .actionCount = cuantas(kTipo), .byDefault = "0"},
    {.option = "--errores", .value = "FILE",
     .help = "then the errors button is pressed; the error report goes to FILE as PDF",
     .phase = BatchPhase::Report, .actions = kErrores, .actionCount = cuantas(kErrores),
     .disabled = "the errors button is disabled (the run had no errors): no report written",
     .notWritten = "the error report could not be written"},
    {.option = "--balance", .value = "FILE",
     .help = "then the menu item \"Balance de la Exportación\" is chosen: the run's movements, debits and credits "
             "per account (and what changed since the earlier export of the same file) go to FILE as PDF",
     .phase = BatchPhase::Report, .actions = kBalance, .actionCount = cuantas(kBalance),
     .disabled = "the run walked no movements: no balance written", .notWritten = "the balance could not be written"},
};

} // namespace

const proce::BatchSteps& pasosLote() {
    // One value of --tipo per item of the form, which the table of types gives it.
    for (BatchStep& paso : kPasos)
        if (std::string_view(paso.option) == "--tipo") paso.choices = int32_t(tiposProceso().size());
    static const proce::BatchSteps pasos = {proce::kBatchStepsLayout, kPasos, int32_t(std::size(kPasos))};
    return pasos;
}

} // namespace nmplimo
