/*
 * Drives the progress window as a run does: Inicializar with the number of items, a start call and
 * an end call for each item, and Finalizar at the end. The results are read from the labels,
 * buttons and Gauge, which are found by object name. Tests of pace and duration give the window a
 * clock of their own, so they need no waiting and their times are exact. The last group switches
 * the application to batch mode, where no window shows, and captures standard error through a pipe
 * or a pseudo-terminal.
 */
#include "screens/UINFOP50.h"

#include "screens/Gauge.h"
#include "runtime/DateTime.h"
#include "ui/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using nmplimo::Gauge;
using nmplimo::TFrmInfoP50;

namespace {

// A colour as plain numbers, so that one comparison covers the three components and a failure
// shows them all.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Rgb; without it a failure would print the bytes of the struct.
void PrintTo(const Rgb& c, std::ostream* os) { *os << '(' << c.r << ", " << c.g << ", " << c.b << ')'; }

// Gives each test a new window with its creation handler already run, but not yet shown or
// started. A window built directly needs the FormCreate call; the one from the factory, tested
// further down, arrives with it done. The helpers look widgets up again on each call, so they
// follow w when a test replaces the window.
class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override {
        w = std::make_unique<TFrmInfoP50>();
        w->FormCreate();
    }

    QLabel* label(const char* name) const { return w->findChild<QLabel*>(QString::fromLatin1(name)); }
    QString text(const char* name) const {
        QLabel* l = label(name);
        // A missing label gives a text that names it, so the comparison fails with a clear message
        // instead of crashing on a null pointer.
        return l ? l->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
    }
    QAbstractButton* button(const char* name) const { return w->findChild<QAbstractButton*>(QString::fromLatin1(name)); }
    QWidget* panel(const char* name) const { return w->findChild<QWidget*>(QString::fromLatin1(name)); }
    Gauge* bar() const { return w->findChild<Gauge*>(QStringLiteral("GBarraDeAvance")); }
    Rgb colour() const {
        // Relies on the bar being there; unlike text, this has no fallback for a widget that is
        // not found.
        const QColor c = bar()->ForeColor();
        return {c.red(), c.green(), c.blue()};
    }

    std::unique_ptr<TFrmInfoP50> w;
};

} // namespace

TEST_F(ProgressWindow, CarriesTheCaptionsAndSizeOfItsLayout) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Información del Proceso"));
    EXPECT_EQ(w->size(), QSize(507, 183));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());  // fixed border
    EXPECT_EQ(w->parent(), nullptr);
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->geometry(), QRect(4, 2, 493, 11));

    QStringList captions;
    // Only the fixed captions have names that start with "Label"; the labels that hold values
    // start with "L" and a word. Sorting makes the comparison independent of the order in which
    // the children were created.
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (l->objectName().startsWith(QStringLiteral("Label"))) captions << l->text();
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Mensaje del Proceso:"), QStringLiteral("Número de errores producidos:"),
                                     QStringLiteral("Tiempo Transcurrido:"), QStringLiteral("Ultimo Error:"),
                                     QStringLiteral("Ultimo tiempo Registrado:")}));
    EXPECT_EQ(w->findChild<QGroupBox*>(QStringLiteral("GBTiempos"))->title(), QStringLiteral(" Estadísticas "));
    EXPECT_EQ(button("SBVerDetalles")->text(), QStringLiteral("&Ver Detalles"));
    EXPECT_EQ(button("BDetenerProceso")->text(), QStringLiteral("Detener Proceso"));
    EXPECT_EQ(button("BSalir")->text(), QStringLiteral("&Salir"));
    EXPECT_TRUE(label("LItemActual")->alignment() & Qt::AlignRight);
    EXPECT_TRUE(label("LItemActual")->font().bold());
    EXPECT_TRUE(label("LUltimoError")->wordWrap());

    // Each caption fits before the value beside it.
    struct Fit { const char* caption; int room; };
    // The room is in pixels and the text is measured with the label's own font, so a change of
    // caption or font that would run into the value fails here.
    for (const Fit& f : {Fit{"Label1", 112}, Fit{"Label2", 64}, Fit{"Label3", 152}, Fit{"Label4", 139}, Fit{"Label5", 137}}) {
        SCOPED_TRACE(f.caption);
        EXPECT_LE(label(f.caption)->fontMetrics().horizontalAdvance(label(f.caption)->text()), f.room);
    }
}

TEST_F(ProgressWindow, InicializarWithResetShowsAFreshRun) {
    w->Inicializar(10, true);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(text("LItemActual"), QStringLiteral("0 de 10"));
    EXPECT_EQ(text("LNombreItemActual"), QString());
    EXPECT_EQ(text("LMensajeDelProceso"), QString());
    EXPECT_EQ(text("LUltimoError"), QString());
    EXPECT_EQ(text("LNumeroDeErroresProducidos"), QStringLiteral("0"));
    // A fresh run shows padded zeros, while the time of a finished item is written without
    // padding, as in 2m:3s:45ms.
    EXPECT_EQ(text("LUltimoTiempo"), QStringLiteral("00m:00s:00ms"));
    EXPECT_EQ(text("LTiempoTranscurrido"), QStringLiteral("0h:00m:00s"));
    EXPECT_EQ(bar()->MaxValue(), 10);
    EXPECT_EQ(bar()->Progress(), 0);
    EXPECT_EQ(colour(), (Rgb{0, 255, 0}));
    EXPECT_TRUE(w->ContinuarProceso());
    EXPECT_FALSE(button("BSalir")->isEnabled());
    EXPECT_TRUE(button("BDetenerProceso")->isEnabled());
}

TEST_F(ProgressWindow, BarWalksFromGreenThroughYellowToRed) {
    // A step is 510 / count, half of the walk for red and half for green. Red rises while another
    // whole step fits under 255, and from then on green falls. With 7 items red reaches 218.57
    // after three steps; a fourth would make 291.4, so red stays at 218 and green goes to 255 -
    // 72.857 = 182.14, shown as 182.
    struct Case { int count; std::vector<Rgb> after; };
    const Case cases[] = {
        {10, {{51, 255, 0}, {102, 255, 0}, {153, 255, 0}, {204, 255, 0}, {255, 255, 0},
              {255, 204, 0}, {255, 153, 0}, {255, 102, 0}, {255, 51, 0}, {255, 0, 0}}},
        // Step 170: green goes 255 - 170 = 85, then clamps at 0.
        {3, {{170, 255, 0}, {170, 85, 0}, {170, 0, 0}}},
        // Step 72.857...: the components are cut, never rounded.
        {7, {{72, 255, 0}, {145, 255, 0}, {218, 255, 0}, {218, 182, 0}, {218, 109, 0}, {218, 36, 0}, {218, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        w->Inicializar(c.count, true);
        for (size_t i = 0; i < c.after.size(); ++i) {
            SCOPED_TRACE(i + 1);
            w->EmpleadoActual(rt::Extended(i + 1), QStringLiteral(" "));
            w->EmpleadoActualTerminado();
            EXPECT_EQ(colour(), c.after[i]);
            EXPECT_EQ(bar()->Progress(), int(i + 1));
        }
        w->Finalizar();
        // Blue marks a finished run, whatever colour the walk had reached.
        EXPECT_EQ(colour(), (Rgb{0, 0, 255}));
    }
}

// A count that comes in after the walk started (a batch run counts while it reads): the
// bar, its colour and the item text then stand where a window told the count at the start
// stands after the same items, and go on the same way.
TEST_F(ProgressWindow, ACountThatComesInLateTakesUpFromTheItemsDone) {
    struct Case { int count, doneBefore; };
    for (const Case& c : {Case{10, 3}, Case{10, 7}, Case{7, 4}, Case{3, 0}, Case{4, 4}}) {
        SCOPED_TRACE(testing::Message() << c.count << " after " << c.doneBefore);
        // The reference window: it knows the count from the start and walks the same items side by
        // side with w, so the expected values need not be worked out by hand.
        TFrmInfoP50 told;
        told.FormCreate();
        told.Inicializar(c.count, true);
        w->Inicializar(0, true);
        // The loop below starts at 1 and would never reach a count given after 0 items, so this
        // case is served before it.
        if (c.doneBefore == 0) w->AsignarCantidadDeRegistros(c.count);
        for (int i = 1; i <= c.count; ++i) {
            for (TFrmInfoP50* v : {&told, w.get()}) {
                v->EmpleadoActual(rt::Extended(i), QStringLiteral(" "));
                v->EmpleadoActualTerminado();
            }
            if (i == c.doneBefore) w->AsignarCantidadDeRegistros(c.count);
            // Until the count arrives the two windows differ by design, so comparing starts with
            // the item after which it came. With 4 after 4 that is the last item only.
            if (i < c.doneBefore) continue;
            SCOPED_TRACE(i);
            const Gauge* a = told.findChild<Gauge*>(QStringLiteral("GBarraDeAvance"));
            EXPECT_EQ(bar()->MaxValue(), a->MaxValue());
            EXPECT_EQ(bar()->Progress(), a->Progress());
            EXPECT_EQ(colour(), (Rgb{a->ForeColor().red(), a->ForeColor().green(), a->ForeColor().blue()}));
        }
        w->Finalizar();
        told.Finalizar();
        EXPECT_EQ(text("LItemActual"), told.findChild<QLabel*>(QStringLiteral("LItemActual"))->text());
    }
}

TEST_F(ProgressWindow, BarStopsAtItsMaximum) {
    w->Inicializar(3, true);
    // Two more item ends than the count allows: they must move neither the bar nor its colour,
    // which stays at the value of the third step.
    for (int i = 0; i < 5; ++i) w->ItemActualTerminado();
    EXPECT_EQ(bar()->Progress(), 3);
    EXPECT_EQ(bar()->PercentDone(), 100);
    EXPECT_EQ(colour(), (Rgb{170, 0, 0}));

    // With an argument the call sets the position instead of adding one, held between 0 and the
    // maximum: 99 becomes 3 and -4 becomes 0.
    w->EmpleadoActualTerminado(99);
    EXPECT_EQ(bar()->Progress(), 3);
    w->EmpleadoActualTerminado(-4);
    EXPECT_EQ(bar()->Progress(), 0);
    w->EmpleadoActualTerminado(2);
    EXPECT_EQ(bar()->Progress(), 2);
}

TEST_F(ProgressWindow, UltimoErrorNamesTheItemAndCountsOnlyRealErrors) {
    w->Inicializar(10, true);
    w->NombreItemActual(QStringLiteral("Empleado 5"));
    w->UltimoError(QStringLiteral("Cuenta no encontrada"));
    EXPECT_EQ(text("LUltimoError"), QStringLiteral("Empleado 5: Cuenta no encontrada"));
    EXPECT_EQ(text("LNumeroDeErroresProducidos"), QStringLiteral("1"));

    // An empty error clears the text but is no error, so the count stays at 1.
    w->UltimoError(QString());
    EXPECT_EQ(text("LUltimoError"), QString());
    EXPECT_EQ(text("LNumeroDeErroresProducidos"), QStringLiteral("1"));

    w->NombreItemActual(QStringLiteral("Empleado 6"));
    w->UltimoError(QStringLiteral("Fecha inválida"));
    EXPECT_EQ(text("LUltimoError"), QStringLiteral("Empleado 6: Fecha inválida"));
    EXPECT_EQ(text("LNumeroDeErroresProducidos"), QStringLiteral("2"));
}

TEST_F(ProgressWindow, AStopKeepsItsMessageAndReadsAsStoppedOnceFinished) {
    w->Inicializar(5, true);
    w->MensajeDelProceso(QStringLiteral("Procesando, por favor espere"));
    EXPECT_EQ(text("LMensajeDelProceso"), QStringLiteral("Procesando, por favor espere"));

    QTest::mouseClick(button("BDetenerProceso"), Qt::LeftButton);
    EXPECT_FALSE(w->ContinuarProceso());
    EXPECT_EQ(text("LMensajeDelProceso"), QStringLiteral("DETENIENDO EL PROCESO..."));

    // Once a stop is asked for, a message from the run that is still winding down must not cover
    // the notice.
    w->MensajeDelProceso(QStringLiteral("Otro mensaje"));
    EXPECT_EQ(text("LMensajeDelProceso"), QStringLiteral("DETENIENDO EL PROCESO..."));
    w->Finalizar();
    // Over: not "stopping" any more, and not "finished" as a whole run would be.
    EXPECT_EQ(text("LMensajeDelProceso"), QStringLiteral("PROCESO DETENIDO POR EL USUARIO"));
    EXPECT_TRUE(button("BSalir")->isEnabled());
    EXPECT_FALSE(button("BDetenerProceso")->isEnabled());

    button("BSalir")->click();
    EXPECT_FALSE(w->isVisible());  // hidden; its holder frees it
}

TEST_F(ProgressWindow, ClickDuringAnItemIsHandledAtTheNextItemStart) {
    // Walk as the export driver does: check the flag before each movement; each item
    // takes longer than the input pace.
    rt::TDateTime now = rt::EncodeDate(2020, 10, 31);
    // Each reading moves the clock 30 ms on, more than the 20 ms between two rounds of input, so
    // input is due whenever the window looks at the time.
    w->setClock([&now] { return now += rt::EncodeTime(0, 0, 0, 30); });
    w->Inicializar(10, true);
    int walked = 0;
    for (int recNo = 1; recNo <= 10 && w->ContinuarProceso(); ++recNo) {
        w->EmpleadoActual(recNo, QStringLiteral(" "));
        ++walked;
        if (recNo == 2) {
            // A queued call stands for a click that waits in the event queue; it runs only when
            // the window lets events through.
            QMetaObject::invokeMethod(button("BDetenerProceso"), "click", Qt::QueuedConnection);
            EXPECT_TRUE(w->ContinuarProceso());  // nothing is handled while the item works
        }
        w->EmpleadoActualTerminado();
    }
    // The click made during item 2 is handled inside the start of item 3. That item has already
    // begun, so it is walked, and the check before item 4 ends the loop.
    EXPECT_EQ(walked, 3);
    EXPECT_FALSE(w->ContinuarProceso());
    EXPECT_EQ(text("LMensajeDelProceso"), QStringLiteral("DETENIENDO EL PROCESO..."));
}

TEST_F(ProgressWindow, ItemTextsAndNumbers) {
    rt::TDateTime now = rt::EncodeDate(2020, 10, 31);
    w->setClock([&now] { return now += rt::EncodeTime(0, 0, 0, 60); });  // every change is due to show
    w->Inicializar(10, true);
    w->EmpleadoActual(17, QStringLiteral(" "));
    // The text is the number, three blanks and the name. The name here is a single blank, hence
    // four blanks after 17.
    EXPECT_EQ(text("LNombreItemActual"), QStringLiteral("17    "));
    EXPECT_EQ(text("LItemActual"), QStringLiteral("1 de 10"));

    // The third argument sets the position shown, which is separate from the employee number: item
    // 7 of 10, number 1234567.
    w->EmpleadoActual(1234567, QStringLiteral("PEREZ ANA"), 7);
    EXPECT_EQ(text("LNombreItemActual"), QStringLiteral("1234567   PEREZ ANA"));
    EXPECT_EQ(text("LItemActual"), QStringLiteral("7 de 10"));

    w->NombreItemActual(QStringLiteral("Cuenta 5105"));
    EXPECT_EQ(text("LItemActual"), QStringLiteral("8 de 10"));  // counts on from the number set
    w->NombreItemActual(QStringLiteral("Cuenta 5110"), 3);
    EXPECT_EQ(text("LNombreItemActual"), QStringLiteral("Cuenta 5110"));
    EXPECT_EQ(text("LItemActual"), QStringLiteral("3 de 10"));
}

// A long run shows its texts at most every 50 ms and handles input every 20 ms; the bar
// follows every item, and the texts are exact once the bar is full and at Finalizar.
TEST_F(ProgressWindow, TextsAndInputFollowAtAHumanPace) {
    rt::TDateTime now = rt::EncodeDate(2020, 10, 31);
    // The clock returns the variable as it stands, so time moves only where the test moves it: one
    // millisecond for each item.
    w->setClock([&now] { return now; });
    const rt::TDateTime ms = rt::EncodeTime(0, 0, 0, 1);

    w->Inicializar(1000, true);
    int cambios = 0, detenidoEn = -1;
    QString visto = text("LItemActual");
    for (int i = 1; i <= 1000 && w->ContinuarProceso(); ++i) {
        now += ms;
        w->EmpleadoActual(i, QStringLiteral(" "));
        if (text("LItemActual") != visto) {
            ++cambios;
            visto = text("LItemActual");
        }
        // Posted after the window's start call for item 100, so it cannot be handled before a
        // later call lets events through.
        if (i == 100) QMetaObject::invokeMethod(button("BDetenerProceso"), "click", Qt::QueuedConnection);
        w->EmpleadoActualTerminado();
        EXPECT_EQ(bar()->Progress(), i);
        detenidoEn = i;
    }
    EXPECT_FALSE(w->ContinuarProceso());
    EXPECT_GT(detenidoEn, 100);
    EXPECT_LE(detenidoEn, 121);           // within 20 ms of the click
    // For a stop at item 120 this allows 120 / 50 + 2 = 4 changes of the text, where painting each
    // item would give 120.
    EXPECT_LE(cambios, detenidoEn / 50 + 2);  // the first item, then every 50 ms
    w->Finalizar();
    // The last painting may be up to 50 ms old when the loop ends, so Finalizar has to bring the
    // text up to the item really reached.
    EXPECT_EQ(text("LItemActual"), QString::number(detenidoEn) + QStringLiteral(" de 1000"));
    EXPECT_EQ(text("LNombreItemActual"), QString::number(detenidoEn) + QStringLiteral("    "));

    // With no time passing at all, only the first item and the full bar are shown.
    w->Inicializar(510, true);  // a colour step of exactly 1
    for (int i = 1; i <= 510; ++i) {
        w->EmpleadoActual(i, QStringLiteral(" "));
        w->EmpleadoActualTerminado();
        // Halfway through, the label still shows the first item, since no time has passed to make
        // another painting due; the full bar is what forces the last one.
        if (i == 255) {
            EXPECT_EQ(text("LItemActual"), QStringLiteral("1 de 510"));
        }
    }
    EXPECT_EQ(text("LItemActual"), QStringLiteral("510 de 510"));
    EXPECT_EQ(colour(), (Rgb{255, 0, 0}));
}

// A run where every movement fails: the first errors show at once, later ones at the
// painting pace (here no time passes, so not at all), and the end shows the exact count
// and the last error, with the window finished and its buttons the right way round.
TEST_F(ProgressWindow, ManyErrorsShowAtThePaceAndExactlyAtTheEnd) {
    rt::TDateTime now = rt::EncodeDate(2020, 10, 31);
    w->setClock([&now] { return now; });
    w->Inicializar(150, true);
    w->MensajeDelProceso(QStringLiteral("Procesando, por favor espere"));
    for (int i = 1; i <= 150; ++i) {
        w->EmpleadoActual(i, QStringLiteral(" "));
        w->UltimoError(QStringLiteral("Movimiento %1: falla").arg(i));
        w->EmpleadoActualTerminado();
        // The full bar shows everything; before it the count stays where the pace left it.
        if (i == 100 || i == 149) {
            // The first hundred errors are shown as they come. From there the pace decides, and
            // with the clock standing still the label stays at 100 although 149 have been counted.
            EXPECT_EQ(text("LNumeroDeErroresProducidos"), QStringLiteral("100"));
        }
    }
    EXPECT_TRUE(button("BDetenerProceso")->isEnabled());
    EXPECT_FALSE(button("BSalir")->isEnabled());

    w->Finalizar();
    EXPECT_EQ(text("LNumeroDeErroresProducidos"), QStringLiteral("150"));
    // The item name is the number with its blanks, so the error text has four blanks before the
    // colon.
    EXPECT_EQ(text("LUltimoError"), QStringLiteral("150    : Movimiento 150: falla"));
    EXPECT_EQ(text("LItemActual"), QStringLiteral("150 de 150"));
    EXPECT_EQ(text("LMensajeDelProceso"), QStringLiteral("PROCESO TERMINADO"));
    EXPECT_FALSE(button("BDetenerProceso")->isEnabled());
    EXPECT_TRUE(button("BSalir")->isEnabled());
    EXPECT_EQ(colour(), (Rgb{0, 0, 255}));
}

// Enter on a focused button presses it, as Space does; on anything else it does nothing.
TEST_F(ProgressWindow, EnterPressesTheFocusedButton) {
    w->Inicializar(3, true);
    // Setting the focus and pressing keys needs a window that is really on the screen, so the test
    // gives up here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    button("BDetenerProceso")->setFocus();
    QTest::keyClick(button("BDetenerProceso"), Qt::Key_Return);
    EXPECT_FALSE(w->ContinuarProceso());
    w->Finalizar();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->focusWidget(), button("BSalir"));  // the finished window closes with a key
    // Key_Enter is the key of the numeric pad and Key_Return the main one used above; both have to
    // press the button.
    QTest::keyClick(button("BSalir"), Qt::Key_Enter);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(ProgressWindow, TimesDropHoursFromTheItemAndCountThemForTheRun) {
    rt::TDateTime now = rt::EncodeDate(2020, 10, 31) + rt::EncodeTime(8, 0, 0, 0);
    w->setClock([&now] { return now; });
    w->Inicializar(10, true);

    now += rt::EncodeTime(0, 0, 1, 0);
    // The second that passed since Inicializar is not counted: elapsed time starts with the first
    // item, so the run reads 1h:02m:03s and not 1h:02m:04s.
    w->NombreItemActual(QStringLiteral("uno"));  // the run's start
    now += rt::EncodeTime(1, 2, 3, 45);
    w->ItemActualTerminado();
    // The item took 1:02:03.045. Its label has no place for hours and shows only 2m:3s:45ms, while
    // the run's label shows the hour.
    EXPECT_EQ(text("LUltimoTiempo"), QStringLiteral("2m:3s:45ms"));
    EXPECT_EQ(text("LTiempoTranscurrido"), QStringLiteral("1h:02m:03s"));

    w->NombreItemActual(QStringLiteral("dos"));
    now += rt::EncodeTime(0, 1, 24, 0);
    w->ItemActualTerminado();
    EXPECT_EQ(text("LUltimoTiempo"), QStringLiteral("1m:24s:0ms"));
    EXPECT_EQ(text("LTiempoTranscurrido"), QStringLiteral("1h:03m:27s"));

    // The 33 seconds after the last item count for the run, 1:03:27 + 0:33 = 1:04:00, but not for
    // the item.
    now += rt::EncodeTime(0, 0, 33, 0);
    w->Finalizar();
    EXPECT_EQ(text("LUltimoTiempo"), QStringLiteral("1m:24s:0ms"));  // the wait is no item's
    EXPECT_EQ(text("LTiempoTranscurrido"), QStringLiteral("1h:04m:00s"));
    EXPECT_EQ(text("LMensajeDelProceso"), QStringLiteral("PROCESO TERMINADO"));
}

// Items faster than the painting pace show their times late: the last item's time is
// still the last item's, not the wait up to the painting after a stop.
TEST_F(ProgressWindow, TheLastItemsTimeIsTheLastItemWalkedWhenShownLater) {
    rt::TDateTime now = rt::EncodeDate(2020, 10, 31);
    w->setClock([&now] { return now; });
    w->Inicializar(1000, true);
    for (int i = 1; i <= 10 && w->ContinuarProceso(); ++i) {
        w->EmpleadoActual(i, QStringLiteral(" "));
        // Nine items take 3 ms and the tenth 7 ms, so the expected 7 ms can only be the last one.
        // Measuring up to Finalizar instead would give 7 + 149 = 156 ms.
        now += rt::EncodeTime(0, 0, 0, i == 10 ? 7 : 3);
        w->EmpleadoActualTerminado();
        // Clicked after the tenth item has ended, so the loop condition stops the walk with
        // exactly ten items done.
        if (i == 10) QTest::mouseClick(button("BDetenerProceso"), Qt::LeftButton);
    }
    now += rt::EncodeTime(0, 0, 0, 149);
    w->Finalizar();
    EXPECT_EQ(text("LUltimoTiempo"), QStringLiteral("0m:0s:7ms"));
    EXPECT_EQ(text("LTiempoTranscurrido"), QStringLiteral("0h:00m:00s"));
    EXPECT_EQ(text("LItemActual"), QStringLiteral("10 de 1000"));
}

TEST_F(ProgressWindow, VerDetallesHidesAndShowsTheDetailPanels) {
    w->Inicializar(4, true);
    QWidget* grupo = panel("GBTiempos");
    QWidget* botones = panel("PInferior");

    button("SBVerDetalles")->click();
    EXPECT_TRUE(panel("PSuperior")->isHidden());
    EXPECT_TRUE(panel("PSuperior1")->isHidden());
    // Hiding the details takes 89 pixels from above the group box and 28 from inside it: 183 - 89
    // - 28 = 66. The box itself shrinks from 62 to 34 and moves up to the top.
    EXPECT_EQ(w->height(), 183 - 89 - 28);
    EXPECT_EQ(grupo->height(), 62 - 28);
    EXPECT_EQ(grupo->y(), 0);
    // The bottom of a QRect is its last row, y + height - 1, so this places the buttons exactly at
    // the lower edge of the window.
    EXPECT_EQ(botones->geometry().bottom(), w->height() - 1);
    // The bar stays whole inside the smaller group box.
    const QRect barra(bar()->mapTo(w.get(), QPoint(0, 0)), bar()->size());
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_TRUE(grupo->geometry().contains(barra));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QV_ARTIFACTS_DIR)));
    const QString path = QStringLiteral(QV_ARTIFACTS_DIR "/progress-details-hidden.png");
    ASSERT_TRUE(w->grab().save(path));
    std::printf("screenshot: %s\n", qPrintable(path));

    // The second click must restore the layout to the pixel; a size that was reduced and not fully
    // given back would show here.
    button("SBVerDetalles")->click();
    EXPECT_FALSE(panel("PSuperior")->isHidden());
    EXPECT_FALSE(panel("PSuperior1")->isHidden());
    EXPECT_EQ(w->height(), 183);
    EXPECT_EQ(grupo->geometry(), QRect(0, 89, 507, 62));
    EXPECT_EQ(botones->y(), 152);
}

// The run's summary gets a line of its own below the details; with the details hidden they
// show again to hold it, and the panels below move down without overlapping.
TEST_F(ProgressWindow, TheSummaryShowsInTheDetails) {
    const QString resumen = QStringLiteral("Resumen: 329 movimientos escritos, 0 con errores; débitos 1.234.567,89; "
                                           "créditos 1.234.567,89; diferencia 0,00");
    for (bool ocultos : {false, true}) {
        SCOPED_TRACE(ocultos);
        // Called again so that each pass gets a new window. The assignment in SetUp destroys the
        // previous one, whose height already includes the summary.
        SetUp();
        w->Inicializar(4, true);
        if (ocultos) button("SBVerDetalles")->click();
        w->MostrarResumen(resumen);
        EXPECT_EQ(text("LResumen"), resumen);
        EXPECT_FALSE(label("LResumen")->isHidden());
        EXPECT_FALSE(panel("PSuperior")->isHidden());
        // The summary line adds 32 pixels. With the details hidden the window was 66 high, so
        // showing the summary has to restore the full 183 first and then add its own line.
        EXPECT_EQ(w->height(), 183 + 32);
        // The label's own position is relative to its parent, so it is mapped to window
        // coordinates before being compared with the panel.
        const QRect linea(label("LResumen")->mapTo(w.get(), QPoint(0, 0)), label("LResumen")->size());
        EXPECT_TRUE(panel("PSuperior")->geometry().contains(linea));
        EXPECT_EQ(panel("GBTiempos")->y(), panel("PSuperior")->geometry().bottom() + 1);
        EXPECT_EQ(panel("PInferior")->geometry().bottom(), w->height() - 1);
        // The height must not grow by another 32 when the text is replaced.
        w->MostrarResumen(resumen);  // a second summary takes the same place
        EXPECT_EQ(w->height(), 183 + 32);
    }
}

// With no items there is nothing to divide the colour walk or the percentage by, so the window has
// to treat a count of 0 as a case of its own: the bar stays empty and green.
TEST_F(ProgressWindow, EmptyRunGivesAnEmptyBarWithoutFailing) {
    EXPECT_NO_THROW(w->Inicializar(0, true));
    EXPECT_EQ(text("LItemActual"), QStringLiteral("0 de 0"));
    EXPECT_EQ(bar()->MaxValue(), 0);
    EXPECT_EQ(bar()->Progress(), 0);
    EXPECT_EQ(bar()->PercentDone(), 0);
    EXPECT_TRUE(w->isVisible());
    w->ItemActualTerminado();  // a caller that finishes anyway moves nothing
    EXPECT_EQ(bar()->Progress(), 0);
    EXPECT_EQ(colour(), (Rgb{0, 255, 0}));
}

TEST_F(ProgressWindow, InicializarWithoutResetKeepsErrorsTimesAndStop) {
    rt::TDateTime now = rt::EncodeDate(2021, 3, 1) + rt::EncodeTime(9, 0, 0, 0);
    w->setClock([&now] { return now; });
    w->Inicializar(4, true);
    w->NombreItemActual(QStringLiteral("primero"));
    w->UltimoError(QStringLiteral("falla"));
    now += rt::EncodeTime(0, 5, 0, 0);
    // Three ends move the bar to 3 and change its colour, so that the zero and the green checked
    // after the second Inicializar show that the bar did start over.
    w->ItemActualTerminado();
    w->ItemActualTerminado();
    w->ItemActualTerminado();
    button("BDetenerProceso")->click();

    // Without reset only the bar, its colour and the item number start over. Errors, times and a
    // pending stop belong to the whole job, which may run several lists one after another.
    w->Inicializar(6, false);
    EXPECT_EQ(text("LNumeroDeErroresProducidos"), QStringLiteral("1"));
    EXPECT_EQ(text("LUltimoError"), QStringLiteral("primero: falla"));
    EXPECT_EQ(text("LTiempoTranscurrido"), QStringLiteral("0h:05m:00s"));
    EXPECT_FALSE(w->ContinuarProceso());
    EXPECT_EQ(text("LMensajeDelProceso"), QStringLiteral("DETENIENDO EL PROCESO..."));
    EXPECT_EQ(text("LItemActual"), QStringLiteral("0 de 6"));
    EXPECT_EQ(bar()->MaxValue(), 6);
    EXPECT_EQ(bar()->Progress(), 0);
    EXPECT_EQ(colour(), (Rgb{0, 255, 0}));

    // The run's start was kept too: elapsed time counts from the first run.
    w->NombreItemActual(QStringLiteral("segundo"));
    now += rt::EncodeTime(0, 1, 0, 0);
    w->ItemActualTerminado();
    // Five minutes from the first list and one from the second; starting the clock again would
    // have shown 0h:01m:00s.
    EXPECT_EQ(text("LTiempoTranscurrido"), QStringLiteral("0h:06m:00s"));
    // Six items make a step of 510 / 6 = 85, so the new count sets the pace of the colours.
    EXPECT_EQ(colour(), (Rgb{85, 255, 0}));
}

TEST_F(ProgressWindow, FactoryHandsOverAWindowThatIsReady) {
    nmplimo::installProgressWindow();
    // Declared before the port, so the owner is still there when the window goes away.
    QObject owner;
    std::unique_ptr<nmplimo::IProgressWindow> port = nmplimo::progressWindowFactory()(&owner);
    auto* win = dynamic_cast<TFrmInfoP50*>(port.get());
    ASSERT_NE(win, nullptr);
    // The owner is recorded, yet the window stays a top-level one; being owned must not turn it
    // into a child widget.
    EXPECT_EQ(win->Owner(), &owner);
    EXPECT_TRUE(win->isWindow());
    EXPECT_FALSE(win->isVisible());  // shown by Inicializar only
    // Before Inicializar there is no run to go on with, so the answer is false even though nobody
    // asked for a stop.
    EXPECT_FALSE(port->ContinuarProceso());

    // The creation handler ran: the first click hides the details.
    win->findChild<QAbstractButton*>(QStringLiteral("SBVerDetalles"))->click();
    EXPECT_TRUE(win->findChild<QWidget*>(QStringLiteral("PSuperior"))->isHidden());

    // A QPointer becomes null when its object is destroyed. This shows that releasing the port
    // through the interface really deletes the window, with its owner still alive.
    QPointer<QWidget> alive(win);
    port.reset();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ProgressWindow, ScreenshotMidRun) {
    w->Inicializar(10, true);
    w->MensajeDelProceso(QStringLiteral("Procesando, por favor espere"));
    for (int recNo = 1; recNo <= 6; ++recNo) {
        w->EmpleadoActual(recNo, QStringLiteral(" "));
        if (recNo == 4) w->UltimoError(QStringLiteral("No se encontró la cuenta contable 510506 del movimiento"));
        w->EmpleadoActualTerminado();
    }
    // Item 7 is started but not ended, so the picture shows its name while the bar still stands at
    // 6 of 10.
    w->EmpleadoActual(7, QStringLiteral(" "));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QV_ARTIFACTS_DIR)));
    const QString path = QStringLiteral(QV_ARTIFACTS_DIR "/progress-midrun.png");
    const QImage shot = w->grab().toImage();
    ASSERT_TRUE(shot.save(path));
    std::printf("screenshot: %s\n", qPrintable(path));

    // 6 of 10 done: the left part is the bar colour (255, 204, 0), the right part white.
    const QPoint barOrigin = bar()->mapTo(w.get(), QPoint(0, 0));
    // The bar is 493 wide and 60 % full, so x = 2 lies well inside the filled part and x = 490
    // well inside the empty one.
    EXPECT_EQ(shot.pixelColor(barOrigin + QPoint(2, 1)), QColor(255, 204, 0));
    EXPECT_EQ(shot.pixelColor(barOrigin + QPoint(490, 1)), QColor(Qt::white));
}

// --- batch mode ------------------------------------------------------------------------------

namespace {

/// Standard error pointed elsewhere while it lives; restored after.
class StderrRedirect {
public:
    // Keeps a duplicate of the real standard error before replacing it. The flush comes first, so
    // that text already buffered still goes to the old destination and not into fd.
    explicit StderrRedirect(int fd) : mSaved(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        dup2(fd, STDERR_FILENO);
    }
    ~StderrRedirect() {
        // Flushes while the redirection is still in place, so buffered text reaches the test's
        // descriptor; then the saved descriptor is put back and closed, or each use would leak
        // one.
        std::fflush(stderr);
        dup2(mSaved, STDERR_FILENO);
        close(mSaved);
    }

private:
    int mSaved;
};

/// Batch mode on while it lives.
struct BatchMode {
    BatchMode() { ui::Application()->setBatch(true); }
    // Sets the mode to off rather than to what it was, so these objects must not be nested.
    ~BatchMode() { ui::Application()->setBatch(false); }
};

// Collects what can be read from fd until 50 ms pass with nothing new, or until the other end is
// closed. The timeout is what ends it on a terminal whose other end stays open.
QByteArray drain(int fd) {
    QByteArray out;
    char buf[512];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, n);
    }
    return out;
}

// The common run of the batch tests: three items without errors. It leaves Finalizar to the
// caller, since one test needs a run that never gets there.
void runThree(TFrmInfoP50& win) {
    win.Inicializar(3, true);
    for (int recNo = 1; recNo <= 3; ++recNo) {
        win.EmpleadoActual(recNo, QStringLiteral(" "));
        win.EmpleadoActualTerminado();
    }
}

} // namespace

TEST_F(ProgressWindow, BatchRunShowsNoWindowAndKeepsAPipeClean) {
    BatchMode batch;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        StderrRedirect redirect(fds[1]);
        runThree(*w);
        w->Finalizar();
        // Destroyed inside the redirection, so anything the destructor wrote would be caught as
        // well.
        w.reset();
    }
    // The write end is closed before reading, so that drain sees the end of the pipe instead of
    // waiting for more.
    close(fds[1]);
    EXPECT_EQ(drain(fds[0]), QByteArray());
    close(fds[0]);
}

TEST_F(ProgressWindow, BatchRunWorksTheSameWithoutAWindow) {
    BatchMode batch;
    runThree(*w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(text("LItemActual"), QStringLiteral("3 de 3"));
    EXPECT_EQ(bar()->Progress(), 3);
    EXPECT_EQ(colour(), (Rgb{170, 0, 0}));
    // The widgets exist and work although the window was never shown, so a stop is still taken.
    button("BDetenerProceso")->click();
    EXPECT_FALSE(w->ContinuarProceso());
}

TEST_F(ProgressWindow, BatchRunOnATerminalWritesOneUpdatingLine) {
    BatchMode batch;
    // A pseudo-terminal makes standard error look like a terminal, which the pipe of the earlier
    // test does not. O_NOCTTY keeps it from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    // The other side cannot be opened until it has been granted and unlocked, in this order.
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);

    QByteArray finished, destroyed;
    {
        StderrRedirect redirect(slave);
        runThree(*w);
        w->Finalizar();
        // Read before the second window starts, so the output of the two runs is judged
        // separately.
        finished = drain(master);

        // Declared after the redirection and therefore destroyed before it, so what the destructor
        // writes still goes to the pseudo-terminal.
        TFrmInfoP50 second;
        second.FormCreate();
        runThree(second);
        // destroyed without Finalizar
    }
    // Read while both ends are still open; closing the slave first could lose the answer to a
    // hang-up.
    destroyed = drain(master);
    close(slave);
    close(master);

    // The terminal turns "\n" into "\r\n".
    EXPECT_TRUE(finished.startsWith("\r 0 de 3   0%")) << finished.toStdString();
    EXPECT_TRUE(finished.endsWith("\r3     3 de 3 100%\r\n")) << finished.toStdString();
    // Updates go back to the start of the line with "\r" and write over it, so the only line feed
    // is the one that ends the run.
    EXPECT_EQ(finished.count('\n'), 1);
    // Without Finalizar the destructor has to end the line, or the next output on the terminal
    // would continue behind the 100%.
    EXPECT_TRUE(destroyed.endsWith("3 de 3 100%\r\n")) << destroyed.toStdString();
    EXPECT_EQ(destroyed.count('\n'), 1);
}
