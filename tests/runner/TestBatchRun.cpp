// Batch mode over a plug-in's table of steps, in process: a table that names a control the
// form lacks, or one of another kind than its action needs, stops the host and says which.

#include "runner/BatchRun.h"
#include "runner/StartError.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using proce::BatchActionKind;

// Controls are found by object name and must also be of the kind the action needs. A control of
// the wrong kind gives the same message as a missing one, as Falta and Boton show for a text box.
TEST(BatchRun, AStepWhoseControlTheFormLacksStopsTheHost) {
    QWidget form;
    auto* caja = new QLineEdit(&form);
    caja->setObjectName(QStringLiteral("Caja"));
    auto* boton = new QPushButton(&form);
    boton->setObjectName(QStringLiteral("Boton"));
    auto* grupo = new QGroupBox(&form);
    grupo->setObjectName(QStringLiteral("Grupo"));
    // The group has a single item, number 0, so choosing item 1 in the last case is one past the
    // end.
    new QRadioButton(grupo);

    const struct { BatchActionKind kind; const char* control; const char* value; const char* error; } cases[] = {
        {BatchActionKind::Type, "Falta", "x", "The form has no text box Falta"},
        {BatchActionKind::Type, "Boton", "x", "The form has no text box Boton"},
        {BatchActionKind::Press, "Caja", "", "The form has no button or menu item Caja"},
        {BatchActionKind::Choose, "Caja", "0", "The form has no group of items Caja"},
        {BatchActionKind::Choose, "Grupo", "1", "The form's Grupo has no item 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const proce::BatchAction action{c.kind, c.control};
        // The step points at the action and the run is given a view of the step, so both stay in
        // scope until the run is over.
        const proce::BatchStep step{.option = "--paso", .value = "V", .help = "", .phase = proce::BatchPhase::Input,
                                    .actions = &action, .actionCount = 1};
        runner::RunnerOptions options;
        options.batch = true;
        options.steps.insert(QStringLiteral("--paso"), QString::fromLatin1(c.value));
        runner::RunnerDialogs dialogs;
        runner::BatchRun run(&form, {&step, 1}, options, dialogs);
        // Caught by hand because the message is under test, not only the exception type.
        try {
            run.run();
            ADD_FAILURE() << "the run went on";
        } catch (const runner::StartError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.error));
        }
    }
}

} // namespace
