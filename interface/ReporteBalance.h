#pragma once

#include <QString>

class QWidget;
namespace data { class TDataSet; }
namespace rt { struct RunResult; class Variant; }

namespace nmplimo {

/// The values the reports of a run ask of the library: the user and the program.
rt::Variant ValorDeReporte(const QString& nombre);

/// Whether a run's result has a balance to print: the run walked movements.
bool HayBalance(const rt::RunResult& corrida);

/// Prints the balance of a run's result (rpt::BalanceReport) under the company record
/// `empresa` (may be null: the header then has no company): previewed over `padre` in
/// window mode, written to the host's file in batch mode (rpt::showReport). Does nothing
/// when HayBalance() is false. Raises what rpt::showReport raises.
void MostrarBalance(const rt::RunResult& corrida, data::TDataSet* empresa, QWidget* padre);

} // namespace nmplimo
