#pragma once

// The batch steps a process plug-in publishes: which options of the host's command line
// drive its form without a display, and what each does there. The plug-in exports its table
// with C linkage,
//
//     extern "C" const proce::BatchSteps* QOpBatchSteps();
//
// callable before the plug-in is loaded (it reads no session). The host reads it before it
// parses the command line: the options it accepts for the plug-in, what --help and the
// manual page say of them, and what batch mode does with them all come from the table, so
// the host names no control of any plug-in's form. A plug-in that exports no table runs in
// its window only.
//
// The table lives as long as the library (the host keeps plug-ins mapped to the end). Texts
// are UTF-8; controls are found by object name among the form's children.

#include <cstdint>

namespace proce {

/// The layout of the structures below; the host refuses a table of another one.
inline constexpr std::int32_t kBatchStepsLayout = 1;

/// What an action does to the control it names.
enum class BatchActionKind : std::int32_t {
    Type,    ///< sets the QLineEdit's text to the option's value, as typing it would
    Press,   ///< clicks the QAbstractButton, or triggers the QAction (a menu item), of that name
    Choose,  ///< clicks item N, the option's value, of the radio buttons directly inside the
             ///< QGroupBox of that name (0 the first)
};

/// One thing a step does to the form.
struct BatchAction {
    BatchActionKind kind;
    const char* control;            ///< the control's object name
    const char* unless = nullptr;   ///< not done when this option is given too ("--comprobantes")
};

/// When a step is done. Steps are done in the table's order within each phase, and the
/// phases in this order.
enum class BatchPhase : std::int32_t {
    /// Fills in the form before the run. An error a handler raises ends the run: status 2
    /// for a check of the form (its message printed), else 1 after the final message
    /// "Proceso terminado con errores".
    Input,
    /// Starts the run (a press of accept, or of a menu item). After the last of them the
    /// host tells the run's result: its summary, its notes and its error list, and maps its
    /// outcome (TFrmFormaProcesos::resultadoCorrida()) to the exit status.
    Run,
    /// After the result: a report that the press writes to the option's value, a file, as
    /// PDF instead of previewing it. A disabled control writes none (`disabled` is told), a
    /// dry run none either ("Ensayo: se escribiría FILE"); one that could not be written is
    /// told (`notWritten`) and makes the status at least 1.
    Report,
};

/// A section of the help of its own, for steps that belong together apart from the rest.
struct BatchSection {
    const char* heading;  ///< the manual page's heading ("LEDGER POSTING FILE")
    const char* title;    ///< --help's title ("Ledger posting file (batch mode)")
};

/// One option and what it does.
struct BatchStep {
    const char* option;               ///< "--fecha"
    /// The name of its value in the help ("TEXT", "FILE"); nullptr: a switch, which takes
    /// none. A Choose step's values are written by the host from `choices` ("0|1|2").
    const char* value;
    const char* help;                 ///< what it does, one paragraph
    BatchPhase phase;
    const BatchAction* actions;       ///< done in order
    std::int32_t actionCount;
    /// A step with a Choose action: how many items there are. The value must be an integer
    /// from 0 to choices - 1.
    std::int32_t choices = 0;
    /// The value the step is done with when the option is not given; nullptr: the step is
    /// done only when it is given (a Report step always is: no report is asked for by
    /// default).
    const char* byDefault = nullptr;
    const BatchSection* section = nullptr;  ///< nullptr: the batch mode's own section
    const char* disabled = nullptr;         ///< Report: why no report was written
    const char* notWritten = nullptr;       ///< Report: what could not be written
};

/// The table a plug-in exports.
struct BatchSteps {
    std::int32_t layout;  ///< kBatchStepsLayout
    const BatchStep* steps;
    std::int32_t count;
};

} // namespace proce
