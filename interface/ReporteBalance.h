#pragma once

class QWidget;
namespace data { class TDataSet; }

namespace nmplimo {

/// Whether the last run left a balance to print: it walked movements.
bool HayBalance();

/// Prints the balance of the last run (rpt::BalanceReport) under the company record
/// `empresa` (may be null: the header then has no company): previewed over `padre` in
/// window mode, written to the host's file in batch mode (rpt::showReport). Does nothing
/// when HayBalance() is false. Raises what rpt::showReport raises.
void MostrarBalance(data::TDataSet* empresa, QWidget* padre);

} // namespace nmplimo
