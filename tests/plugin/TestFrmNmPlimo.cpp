// The interface process form over the demo database: its layout, its creation and its
// handlers, with the interface and library modules it talks to.

#include "FormFixture.h"

#include "controls/DataSetModel.h"
#include "controls/QNotas.h"
#include "controls/QVDBQbe.h"
#include "controls/QuorvatDBgrid.h"
#include "controls/QvFecha.h"
#include "controls/RadioGroup.h"
#include "data/SClientDataSet.h"
#include "data/SDataSource.h"
#include "interface/ColumnasRegistro.h"
#include "interface/DNmPlimo.h"
#include "library/UGnLibre.h"
#include "proce/SessionGlobals.h"
#include "report/ReportOutput.h"
#include "runtime/DateTime.h"
#include "report/ReportData.h"
#include "report/Report.h"
#include "runtime/ExactDecimal.h"
#include "runtime/Exceptions.h"
#include "runtime/NumberFormat.h"
#include "runtime/Regional.h"
#include "runtime/RunState.h"
#include "screens/UINFOP50.h"
#include "screens/UNmPlimo.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <limits>
#include <QToolButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

class FrmNmPlimoTest : public qvtest::FrmNmPlimoFixture {
protected:
    void SetUp() override {
        FrmNmPlimoFixture::SetUp();
        gDtFechaProceso = 0;
        gStRutaDestino.clear();
    }
    template <typename T = QWidget>
    T* w(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The message a handler raises, or empty when it ran through.
    QString raised(const std::function<void()>& handler) {
        try {
            handler();
        } catch (const rt::Exception& e) {
            return e.Message();
        }
        return QString();
    }
    // The last run's error list, in order.
    QStringList errores() {
        QStringList r;
        data::SClientDataSet* e = DtmGnLibre->CdsRptErrores;
        for (e->First(); !e->Eof(); e->Next()) r << e->FieldByName(QStringLiteral("TXT_ERRO"))->AsString();
        return r;
    }
    // What a whole export of 31/10/2020 leaves in it: the entries of the test cases'
    // movements of no nature, the 27th (NAT_TRAN 'X') and the 28th (a blank) queried.
    static QStringList sinNaturaleza() {
        const QString entrada =
            QStringLiteral("Movimiento %1: la naturaleza '%2' no es débito (D) ni crédito (C): se escribió sin indicador de débito o crédito");
        // And the amounts the file does not carry exactly.
        return {entrada.arg(27).arg(QLatin1Char('X')), entrada.arg(28).arg(QLatin1Char(' ')),
                QStringLiteral("Movimiento 81: el importe 0.000001 se escribe como 1E-6"),
                QStringLiteral("Movimiento 82: el importe 10000000000000000 se escribe como 1E16"),
                QStringLiteral("Movimiento 83: el importe 1234567890123456 se escribe como 1.23456789012346E15")};
    }
};

TEST_F(FrmNmPlimoTest, LayoutPlacesCaptionsAndSettings) {
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmNmPlimo"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plano Contable Velmor"));
    EXPECT_EQ(form->NotasQuorvat()->TituloForma(), QStringLiteral("Plano Contable Velmor"));
    EXPECT_EQ(form->size(), QSize(850, 610));

    const struct { const char* name; const char* parent; QRect place; const char* caption; } cases[] = {
        {"GroupBox2", "ScBFrmContenido", {3, 0, 126, 54}, "Fecha de Proceso"},
        {"EdtFecProc", "GroupBox2", {7, 20, 84, 21}, ""},
        {"QvFecProc", "GroupBox2", {90, 16, 28, 28}, ""},
        {"GroupBox3", "ScBFrmContenido", {136, 0, 137, 54}, "Cuenta Contable Puente"},
        {"EdtCtaPte", "GroupBox3", {9, 20, 118, 21}, ""},
        {"GroupBox4", "ScBFrmContenido", {279, 0, 400, 54}, "Carpeta Destino"},
        {"EdtPathFiles", "GroupBox4", {9, 20, 360, 21}, ""},
        {"SpeedButton1", "GroupBox4", {369, 19, 23, 22}, "..."},
        // Three items one under the other need more than 54 pixels; the grids start below.
        {"RgpTipProc", "ScBFrmContenido", {682, 0, 151, 66}, "Tipo Proceso"},
        {"GrbDatos", "ScBFrmContenido", {3, 70, 830, 369}, "Nro. Reg(0)"},
        {"GrpbxJSON", "ScBFrmContenido", {3, 70, 830, 369}, "Nro. Reg(0)"},
        {"PnlOkCancel", "ScBFrmContenido", {241, 445, 336, 48}, ""},
        {"BitBtnErrores", "PnlOkCancel", {224, 9, 89, 28}, "Errores"},
        {"BitBtnAyuda", "PnlOkCancel", {153, 54, 89, 28}, "Ayuda"},
        {"BitBtnCancela", "PnlOkCancel", {58, 54, 89, 28}, "Cancelar"},
        {"Panel3", "ScBFrmContenido", {0, 493, 836, 19}, ""},
        {"PnlStatus", "Panel2", {7, 518, 836, 25}, ""},
        {"PnlQuorvaT", "GridPanel1", {664, 0, 186, 63}, ""},
        {"ImgQuorvaT", "PnlQuorvaT", {3, 3, 181, 57}, ""},
        {"PnlFrmPrncpal", "FrmNmPlimo", {0, 63, 850, 547}, ""},
        {"ScBFrm", "Panel2", {7, 3, 836, 512}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* x = w(c.name);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(x->geometry(), c.place);
        QString caption;
        if (auto* g = qobject_cast<QGroupBox*>(x)) caption = g->title();
        else if (auto* b = qobject_cast<QAbstractButton*>(x)) caption = b->text();
        // The captions read as they always have; their Alt letters are marked apart.
        EXPECT_EQ(caption.remove(QLatin1Char('&')), QString::fromUtf8(c.caption));
    }
    EXPECT_EQ(w("ProgressBar1")->width(), 834);
    EXPECT_TRUE(w("GrbDatos")->isHidden());
    EXPECT_FALSE(w("GrpbxJSON")->isHidden());
    EXPECT_FALSE(w("BitBtnErrores")->isEnabled());
    EXPECT_EQ(form->QVDBQbe1()->Tag, 1);
    auto* rgp = w<controls::TRadioGroup>("RgpTipProc");
    EXPECT_EQ(rgp->Items(), (QStringList{"Generar Archivo Plano", "Generar JSON", "Enviar JSON"}));
    EXPECT_EQ(rgp->ItemIndex(), 0);
    EXPECT_EQ(form->DCOMCnction()->ServerGUID, QString::fromUtf16(nmplimo::kServerGUID));
    EXPECT_EQ(form->DCOMCnction()->ServerName, QStringLiteral("QNmPlimo.QNmPlimoDmr"));
}

// A screen too narrow for the design (1024 pixels at 125% is 819 points) gets a narrower
// form: the destination box and the grid give up width, what sits at the right edge keeps
// to it, and nothing overlaps or leaves the window. At the design size and above, every
// control is where it was drawn.
TEST_F(FrmNmPlimoTest, ANarrowWindowKeepsEveryControlInSight) {
    form->setConsultaCargada(QStringLiteral("Empresa 1 - 31/10/2020 - cargada el 31/10/2020 a las 10:15:00"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QHash<QString, QRect> dibujo;
    for (QWidget* x : form->findChildren<QWidget*>())
        if (!x->objectName().isEmpty() && !x->objectName().startsWith(QLatin1String("qt_"))) dibujo.insert(x->objectName(), x->geometry());
    const auto enForma = [&](const char* name) {
        QWidget* x = w(name);
        return QRect(x->mapTo(form.get(), QPoint(0, 0)), x->size());
    };
    // Rows of controls side by side, each within its parent and the window, none over the next.
    const std::vector<std::vector<const char*>> filas = {
        {"ZonaMenu", "LEmpresa", "cmbEmpresa", "ImgQuorvaT"},
        {"GroupBox2", "GroupBox3", "GroupBox4", "RgpTipProc"},
        {"EdtPathFiles", "SpeedButton1"},
        {"LStatusUsuario", "LStatusEmpresa", "LStatusConexion", "LStatusFecha"},
        {"QVDBQbe1", "BitBtnAcepta", "BitBtnErrores"},
        {"GrpbxJSON"}, {"QuorvatDBgrid2"}, {"LblConsulta"}, {"ProgressBar1"},
    };

    form->CambiarTamano(800, 610);
    QCoreApplication::processEvents();
    EXPECT_LE(form->AreaTrabajo()->width(), form->ScBFrm()->viewport()->width());  // no part scrolled out of sight
    for (const auto& fila : filas) {
        for (size_t i = 0; i < fila.size(); ++i) {
            SCOPED_TRACE(fila[i]);
            QWidget* x = w(fila[i]);
            EXPECT_TRUE(x->parentWidget()->rect().contains(x->geometry()));
            EXPECT_TRUE(form->rect().contains(enForma(fila[i])));
            if (i + 1 < fila.size()) {
                EXPECT_LT(enForma(fila[i]).right(), enForma(fila[i + 1]).left()) << "overlaps " << fila[i + 1];
            }
            if (auto* l = qobject_cast<QLabel*>(x); l && l->objectName().startsWith(QLatin1String("LStatus"))) {
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
            }
        }
    }
    EXPECT_EQ(w("GrpbxJSON")->width(), dibujo.value("GrpbxJSON").width() - 50);
    EXPECT_LT(w("QuorvatDBgrid2")->width(), dibujo.value("QuorvatDBgrid2").width());
    EXPECT_EQ(w("RgpTipProc")->geometry(), dibujo.value("RgpTipProc").translated(-50, 0));

    // Narrower than the least width the work area scrolls: the path box keeps its room.
    form->CambiarTamano(700, 610);
    EXPECT_EQ(w("EdtPathFiles")->width(), dibujo.value("EdtPathFiles").width() - 50);
    EXPECT_GT(form->AreaTrabajo()->width(), form->ScBFrm()->viewport()->width());

    // Larger, only the grid grows (and the bars at the foot move down); the top row stays.
    form->CambiarTamano(1000, 700);
    for (const char* name : {"GroupBox4", "EdtPathFiles", "SpeedButton1", "RgpTipProc", "cmbEmpresa", "LStatusFecha", "ProgressBar1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(w(name)->geometry(), dibujo.value(QString::fromLatin1(name)));
    }
    form->CambiarTamano(850, 610);
    QCoreApplication::processEvents();
    for (auto it = dibujo.cbegin(); it != dibujo.cend(); ++it)
        EXPECT_EQ(form->findChild<QWidget*>(it.key())->geometry(), it.value()) << it.key().toStdString();
}

// The keyboard reads the screen in order: Tab goes company, date, calendar, bridge, path,
// "…", the process type as one stop (the arrows choose inside it), the grid, then the
// buttons, and Shift+Tab back; no stop shows no focus; each button and box has its own Alt
// letter, and a check's message leaves the keyboard on the field it names.
TEST_F(FrmNmPlimoTest, TheKeyboardFollowsTheScreen) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->setErroresEnabled(true);
    const char* const vuelta[] = {"cmbEmpresa", "EdtFecProc", "QvFecProc", "EdtCtaPte", "EdtPathFiles", "SpeedButton1",
                                  "RgpTipProc_0", "QuorvatDBgrid2", "QVDBQbe1", "BitBtnAcepta", "BitBtnErrores", "cmbEmpresa"};
    const auto foco = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    w("cmbEmpresa")->setFocus();
    for (size_t i = 1; i < std::size(vuelta); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(foco(), QString::fromLatin1(vuelta[i])) << "after " << vuelta[i - 1];
    }
    for (size_t i = std::size(vuelta) - 1; i > 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCoreApplication::processEvents();
        EXPECT_EQ(foco(), QString::fromLatin1(vuelta[i - 1])) << "back from " << vuelta[i];
    }

    // Inside the type group the arrows choose; Tab into it lands on the chosen item.
    auto* tipos = w<controls::TRadioGroup>("RgpTipProc");
    w("RgpTipProc_0")->setFocus();
    QTest::keyClick(w("RgpTipProc_0"), Qt::Key_Down);
    EXPECT_EQ(tipos->ItemIndex(), 1);
    QTest::keyClick(w("RgpTipProc_1"), Qt::Key_Down);
    EXPECT_EQ(tipos->ItemIndex(), 2);
    QTest::keyClick(w("RgpTipProc_2"), Qt::Key_Tab);
    EXPECT_EQ(foco(), QStringLiteral("QuorvatDBgrid2"));
    QTest::keyClick(w("QuorvatDBgrid2"), Qt::Key_Backtab);
    QCoreApplication::processEvents();
    EXPECT_EQ(foco(), QStringLiteral("RgpTipProc_2"));
    QTest::keyClick(w("RgpTipProc_2"), Qt::Key_Up);
    EXPECT_EQ(tipos->ItemIndex(), 1);

    // One Alt letter each.
    QStringList letras;
    const auto letra = [&](const QString& texto, const char* quien) {
        const qsizetype at = texto.indexOf(QLatin1Char('&'));
        ASSERT_GE(at, 0) << quien << " has no Alt letter";
        letras << texto.mid(at + 1, 1).toLower();
    };
    for (const char* b : {"QVDBQbe1", "BitBtnAcepta", "BitBtnErrores", "RgpTipProc_0", "RgpTipProc_1", "RgpTipProc_2"})
        letra(w<QAbstractButton>(b)->text(), b);
    for (const char* g : {"GroupBox2", "GroupBox3", "GroupBox4", "RgpTipProc"}) letra(w<QGroupBox>(g)->title(), g);
    letra(w<QLabel>("LEmpresa")->text(), "LEmpresa");
    for (QAction* m : form->MnMnuPrincipal()->actions()) letra(m->text(), "a menu");
    EXPECT_EQ(QSet<QString>(letras.begin(), letras.end()).size(), letras.size()) << letras.join(QLatin1Char(' ')).toStdString();
    QStringList deMenu;
    for (QAction* a : form->MnMnuPrincipal()->actions().first()->menu()->actions())
        if (!a->isSeparator()) {
            const qsizetype at = a->text().indexOf(QLatin1Char('&'));
            EXPECT_GE(at, 0) << a->text().toStdString();
            deMenu << a->text().mid(at + 1, 1).toLower();
        }
    EXPECT_EQ(QSet<QString>(deMenu.begin(), deMenu.end()).size(), deMenu.size()) << deMenu.join(QLatin1Char(' ')).toStdString();

    // A check's message leaves the keyboard on the field it names.
    struct Caso {
        const char* fecha;
        const char* ruta;
        const char* campo;
    };
    for (const Caso& c : {Caso{"", "/tmp/", "EdtFecProc"}, Caso{"31/13/2020", "/tmp/", "EdtFecProc"},
                          Caso{"31/10/2020", "", "EdtPathFiles"}}) {
        SCOPED_TRACE(c.campo);
        w<QLineEdit>("EdtFecProc")->setText(QString::fromLatin1(c.fecha));
        w<QLineEdit>("EdtPathFiles")->setText(QString::fromLatin1(c.ruta));
        tipos->setItemIndex(0);
        form->BitBtnAcepta()->setFocus();
        QTest::keyClick(form->BitBtnAcepta(), Qt::Key_Space);
        EXPECT_EQ(foco(), QString::fromLatin1(c.campo));
    }
}

TEST_F(FrmNmPlimoTest, BothGridsShowTheMovementsWithTheirColumns) {
    auto* g1 = w<controls::TQuorvatDBgrid>("QuorvatDBgrid1");
    auto* g2 = w<controls::TQuorvatDBgrid>("QuorvatDBgrid2");
    // Fatal because fixed positions are read next, up to 21, the last of 22 columns.
    ASSERT_EQ(g1->ColumnCount(), 22);
    EXPECT_EQ(g1->ColumnFieldName(0), QStringLiteral("NRO_DOCU"));
    EXPECT_EQ(g1->ColumnFieldName(7), QStringLiteral("DtfNomCuen"));
    EXPECT_EQ(g1->ColumnFieldName(21), QStringLiteral("CCO_RELA"));
    for (int i = 0; i < g1->ColumnCount(); ++i) {
        const QString f = g1->ColumnFieldName(i);
        // Three columns have a width of their own; the rest must have exactly 64 pixels.
        const bool wide = f == QLatin1String("NRO_DOCU") || f == QLatin1String("COD_TERC") || f == QLatin1String("VAL_BASE");
        if (!wide) EXPECT_EQ(g1->horizontalHeader()->sectionSize(i), 64) << f.toStdString();
        else EXPECT_NE(g1->horizontalHeader()->sectionSize(i), 64) << f.toStdString();
    }
    for (auto* g : {g1, g2}) {
        EXPECT_FALSE(g->DefaultDrawing());
        EXPECT_EQ(g->ColorFilaA(), QColor(Qt::white));
        // Compared with the form's palette and not with fixed colours, so the result holds under
        // any desktop theme.
        EXPECT_EQ(g->ColorFilaB(), form->palette().color(QPalette::ToolTipBase));
        EXPECT_EQ(g->ColorFoco(), form->palette().color(QPalette::Highlight));
        EXPECT_EQ(g->DataSource(), form->DtsFrm());
        EXPECT_TRUE(g->Options() & controls::dgTitleClick);
    }
    // Bound at creation to the movements, which stay closed until the query.
    EXPECT_EQ(form->DtsFrm()->DataSet(), DtmNmPlimo->CdsNmDncmo);
    EXPECT_EQ(form->QVDBQbe1()->Dataset(), DtmNmPlimo->CdsNmDncmo);
    EXPECT_FALSE(DtmNmPlimo->CdsNmDncmo->Active());
    EXPECT_EQ(g2->ColumnCount(), DtmNmPlimo->CdsNmDncmo->FieldCount());  // every field
    EXPECT_EQ(g2->ColumnTitle(1), QStringLiteral("Identificación Empleado"));
}

TEST_F(FrmNmPlimoTest, CreationHandsTheSessionToTheModules) {
    EXPECT_EQ(gStNombProg, QStringLiteral("QNmPlimo"));
    EXPECT_EQ(DtmGnLibre->gStCodUsua, QStringLiteral("ADMIN"));
    EXPECT_EQ(DtmGnLibre->gStCodProg, QStringLiteral("QNmPlimo"));
    EXPECT_EQ(DtmGnLibre->gStTituloRpt, QStringLiteral("Reporte de Errores"));
    EXPECT_EQ(DtmGnLibre->gSmCodigoEmpresa, 1);  // the application's company, before any change
    EXPECT_EQ(DtmNmPlimo->form(), form.get());
    EXPECT_TRUE(form->CdsGnEmpre()->Active());

    // The module lets go of the form when it is freed.
    form.reset();
    EXPECT_EQ(DtmNmPlimo->form(), nullptr);
}

TEST_F(FrmNmPlimoTest, TheQueryChecksTheDateAndLoadsItsMovements) {
    auto* fecha = w<QLineEdit>("EdtFecProc");
    const struct { const char* text; const char* error; } cases[] = {
        {"", "Por favor asigne una fecha de proceso"},
        {"   ", "Formato de fecha no válido"},
        {"31/13/2020", "Formato de fecha no válido"},
        {"treinta", "Formato de fecha no válido"},
        {"31-10-2020", "Formato de fecha no válido"},  // only the regional separator
        {"31.10.2020", "Formato de fecha no válido"},
        {"31/10-2020", "Formato de fecha no válido"},
        {"31/10/2020", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        gDtFechaProceso = 0;
        fecha->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(raised([&] { form->QVDBQbe1Click(form->QVDBQbe1()); }), QString::fromUtf8(c.error));
        // A check's stop is the outcome of this press only; a query that goes through ends no run.
        EXPECT_EQ(form->resultadoCorrida().outcome, *c.error ? rt::RunOutcome::StoppedByCheck : rt::RunOutcome::None);
    }
    EXPECT_EQ(gDtFechaProceso, rt::EncodeDate(2020, 10, 31));
    {
        fechasEn(QStringLiteral("dd-mm-yyyy"));
        fecha->setText(QStringLiteral("30/10/2020"));
        EXPECT_EQ(raised([&] { form->QVDBQbe1Click(form->QVDBQbe1()); }), QStringLiteral("Formato de fecha no válido"));
        fecha->setText(QStringLiteral("30-10-2020"));
        EXPECT_EQ(raised([&] { form->QVDBQbe1Click(form->QVDBQbe1()); }), QString());
        EXPECT_EQ(gDtFechaProceso, rt::EncodeDate(2020, 10, 30));
        fechasEn(QStringLiteral("dd/mm/yyyy"));
        fecha->setText(QStringLiteral("31/10/2020"));
    }

    // Pressed as the operator does: the movements of that date open in the grid.
    form->QVDBQbe1()->click();
    EXPECT_TRUE(dialogs->messages.isEmpty()) << dialogs->messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(DtmNmPlimo->CdsNmDncmo->Active());
    EXPECT_EQ(DtmNmPlimo->CdsNmDncmo->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(), rt::EncodeDate(2020, 10, 31));
    const int n = DtmNmPlimo->CdsNmDncmo->RecordCount();
    EXPECT_GT(n, 0);
    EXPECT_EQ(w<controls::TQuorvatDBgrid>("QuorvatDBgrid2")->model()->rowCount(), n);
    EXPECT_EQ(w<QGroupBox>("GrpbxJSON")->title(), QStringLiteral("Nro.Registros(%1)").arg(n));

    // A check that fails stops the query: the rows stay those of the last one.
    fecha->setText(QString());
    form->QVDBQbe1()->click();
    EXPECT_EQ(dialogs->messages, QStringList{"Por favor asigne una fecha de proceso"});
    EXPECT_EQ(DtmNmPlimo->CdsNmDncmo->RecordCount(), n);
}

TEST_F(FrmNmPlimoTest, AcceptChecksItsInputsInOrder) {
    using rt::RunOutcome;
    // A run that gets past the checks here ends with errors: no movements were queried.
    const struct { const char* name; const char* fecha; int tipo; const char* ruta; const char* error; bool fechaGuardada; const char* rutaGuardada; RunOutcome outcome; } cases[] = {
        {"blank date", "  \t", 0, "/tmp", "Por favor asigne una fecha de proceso", false, "", RunOutcome::StoppedByCheck},
        {"unreadable date", "3l/10/2020", 0, "/tmp", "Formato de fecha no válido", false, "", RunOutcome::StoppedByCheck},
        {"no path for a flat file", "31/10/2020", 0, "   ", "Por favor asigne la ruta en la que se va a guardar el archivo", true, "", RunOutcome::StoppedByCheck},
        {"path kept as typed", "31/10/2020", 1, " /tmp/salida", "", true, " /tmp/salida", RunOutcome::EndedWithErrors},
        {"no path for JSON", "31/10/2020", 1, "", "Por favor asigne la ruta en la que se va a guardar el archivo", true, "", RunOutcome::StoppedByCheck},
        {"sending needs no path", "31/10/2020", 2, "", "", true, "previa", RunOutcome::EndedWithErrors},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDtFechaProceso = 0;
        gStRutaDestino = QStringLiteral("previa");
        if (QString::fromUtf8(c.rutaGuardada).isEmpty()) gStRutaDestino.clear();
        w<QLineEdit>("EdtFecProc")->setText(QString::fromUtf8(c.fecha));
        w<QLineEdit>("EdtPathFiles")->setText(QString::fromUtf8(c.ruta));
        w<controls::TRadioGroup>("RgpTipProc")->setItemIndex(c.tipo);
        EXPECT_EQ(raised([&] { form->BitBtnAceptaClick(form->BitBtnAcepta()); }), QString::fromUtf8(c.error));
        EXPECT_EQ(gDtFechaProceso, c.fechaGuardada ? rt::EncodeDate(2020, 10, 31) : 0.0);
        EXPECT_EQ(gStRutaDestino, QString::fromUtf8(c.rutaGuardada));
        EXPECT_EQ(form->resultadoCorrida().outcome, c.outcome);
    }
}

TEST_F(FrmNmPlimoTest, DatePickerAndFolderButton) {
    auto* fecha = w<QLineEdit>("EdtFecProc");
    fecha->setText(QStringLiteral("01/01/2020"));
    auto* picker = w<controls::TQvFecha>("QvFecProc");
    // Closed without a date: the text stays.
    QObject::connect(picker, &controls::TQvFecha::popupShown, picker,
                     [picker] { QTimer::singleShot(0, picker, [picker] { picker->calendar()->window()->close(); }); },
                     Qt::SingleShotConnection);
    // The popup's signal queues a zero timer, so the close happens from the event loop once the
    // calendar is up. The connection is for one shot; otherwise this handler would also close the
    // calendar that the second click opens.
    picker->click();
    EXPECT_EQ(fecha->text(), QStringLiteral("01/01/2020"));
    // Emits the calendar's own activated signal, which stands for the operator choosing a day; the
    // date then appears in the box in the regional format.
    QObject::connect(picker, &controls::TQvFecha::popupShown, picker, [picker] {
        QTimer::singleShot(0, picker, [picker] { emit picker->calendar()->activated(QDate(2020, 10, 31)); });
    }, Qt::SingleShotConnection);
    picker->click();
    EXPECT_EQ(fecha->text(), QStringLiteral("31/10/2020"));

    auto* ruta = w<QLineEdit>("EdtPathFiles");
    ruta->setText(QStringLiteral("antes"));
    // One answer is used per press, in order; the empty one plays a cancelled dialog.
    dialogs->folderAnswers << QString() << QStringLiteral("/srv/salida") << QStringLiteral("/");
    w<QToolButton>("SpeedButton1")->click();
    EXPECT_EQ(ruta->text(), QStringLiteral("antes"));  // cancelled
    w<QToolButton>("SpeedButton1")->click();
    // The delimiter is appended to the chosen folder, but not doubled when the choice already ends
    // with one, as "/" does in the last press.
    EXPECT_EQ(ruta->text(), QStringLiteral("/srv/salida/"));
    w<QToolButton>("SpeedButton1")->click();
    EXPECT_EQ(ruta->text(), QStringLiteral("/"));  // already ends with the delimiter
    EXPECT_EQ(dialogs->folderTitles.value(0), QStringLiteral("Seleccione una carpeta de destino"));
}

// With "Enviar JSON" chosen the button picks the JSON file to post, starting at the box's
// path; the other types keep the folder browser.
TEST_F(FrmNmPlimoTest, WithEnviarJsonTheButtonPicksAJsonFile) {
    auto* ruta = w<QLineEdit>("EdtPathFiles");
    auto* tipo = w<controls::TRadioGroup>("RgpTipProc");
    tipo->setItemIndex(2);
    ruta->setText(QStringLiteral("/srv/salida/previo.json"));
    dialogs->openAnswers << QString() << QStringLiteral("/srv/entrada/Json_QNmPlimo_31102020.json");
    w<QToolButton>("SpeedButton1")->click();
    EXPECT_EQ(ruta->text(), QStringLiteral("/srv/salida/previo.json"));  // cancelled
    w<QToolButton>("SpeedButton1")->click();
    EXPECT_EQ(ruta->text(), QStringLiteral("/srv/entrada/Json_QNmPlimo_31102020.json"));  // no delimiter added
    EXPECT_EQ(dialogs->openTitles, QStringList(2, QStringLiteral("Seleccione el archivo JSON a enviar")));
    EXPECT_EQ(dialogs->openFilters.value(0), QStringLiteral("Archivos JSON (*.json)"));
    EXPECT_EQ(dialogs->openStarts.value(0), QStringLiteral("/srv/salida/previo.json"));
    EXPECT_TRUE(dialogs->folderTitles.isEmpty());

    for (int otro : {0, 1}) {
        SCOPED_TRACE(otro);
        tipo->setItemIndex(otro);
        dialogs->folderTitles.clear();
        w<QToolButton>("SpeedButton1")->click();
        EXPECT_EQ(dialogs->folderTitles, QStringList{QStringLiteral("Seleccione una carpeta de destino")});
        EXPECT_EQ(dialogs->openTitles.size(), 2);
    }
}

TEST_F(FrmNmPlimoTest, TheFolderBrowserStartsAtTheCurrentDestination) {
    QTemporaryDir carpeta;
    // An existing folder is used as it is. For a file path the folder that holds it is used, and
    // previo.json itself need not exist. When neither is there, the browser gets an empty start.
    const struct { QString ruta; QString inicio; } cases[] = {
        {QString(), QString()},
        {carpeta.path(), carpeta.path()},
        {carpeta.path() + QStringLiteral("/previo.json"), carpeta.path()},
        {QStringLiteral("/no/such/folder/x.json"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ruta.toStdString());
        // Each press adds its starting folder, so the list is emptied to compare one entry at a
        // time.
        dialogs->folderStarts.clear();
        w<QLineEdit>("EdtPathFiles")->setText(c.ruta);
        w<QToolButton>("SpeedButton1")->click();
        EXPECT_EQ(dialogs->folderStarts, QStringList{c.inicio});
    }
}

// A run driven through the real progress window, which processes the operator's input at
// every movement; `duranteLaRecorrida` runs each time it does while the window is shown.
class RunTest : public FrmNmPlimoTest {
protected:
    // The order matters: the window factory is installed before any run, the form is shown so that
    // mouse events reach it, and the query fills the movements before the count is taken. Without
    // the query the accept run would have no rows to walk.
    void SetUp() override {
        FrmNmPlimoTest::SetUp();
        nmplimo::installProgressWindow();
        form->show();
        w<QLineEdit>("EdtFecProc")->setText(QStringLiteral("31/10/2020"));
        QTest::mouseClick(form->QVDBQbe1(), Qt::LeftButton);
        movimientos = DtmNmPlimo->CdsNmDncmo->RecordCount();
        w<QLineEdit>("EdtPathFiles")->setText(out.path() + QStringLiteral("/"));
    }
    void TearDown() override {
        // The factory is global; left installed, it would open the real window in tests that
        // expect none.
        nmplimo::progressWindowFactory() = nullptr;
        FrmNmPlimoTest::TearDown();
    }
    static QWidget* ventanaVisible() {
        // Looks among the top-level windows by type and asks for visibility, because a progress
        // window may exist without being on screen.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<nmplimo::TFrmInfoP50*>(t) && t->isVisible()) return t;
        return nullptr;
    }
    // Presses accept and calls the given function while the progress window is visible. The timer
    // fires whenever the run processes events, so the function may be called many times, or not at
    // all when a check stops the press. The click returns after the run has ended, which keeps the
    // captured references valid, and the local timer dies with this method.
    void aceptar(const std::function<void(QWidget* ventana)>& duranteLaRecorrida) {
        QTimer reloj;
        reloj.setInterval(0);
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            if (QWidget* v = ventanaVisible()) duranteLaRecorrida(v);
        });
        reloj.start();
        // Messages seen afterwards belong to this press alone. The dialog details are not cleared,
        // so tests read the last one.
        dialogs->messages.clear();
        QTest::mouseClick(form->BitBtnAcepta(), Qt::LeftButton);
    }
    // Counts line ends, one per exported movement, in the flat file named after the date
    // 31/10/2020. A file that cannot be opened gives -1, which keeps it apart from an empty file
    // and still counts as fewer lines than there are movements.
    int lineas() {
        QFile f(out.path() + QStringLiteral("/ArchivoPlano_QNmPlimo_31102020.txt"));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        return int(f.readAll().count("\r\n"));
    }

    QTemporaryDir out;
    int movimientos = 0;
};

TEST_F(RunTest, ClicksDuringARunDoNothingAndLookDisabled) {
    ASSERT_GT(movimientos, 2);
    form->setErroresEnabled(true);  // the errors of an earlier run
    int vueltas = 0;
    QStringList habilitados;
    aceptar([&](QWidget*) {
        if (++vueltas > 3) return;  // a few rounds of clicks; without the guard each nests a run
        for (QWidget* c : {static_cast<QWidget*>(form->BitBtnAcepta()), static_cast<QWidget*>(form->QVDBQbe1()),
                           static_cast<QWidget*>(form->BitBtnErrores()), static_cast<QWidget*>(form->cmbEmpresa()),
                           static_cast<QWidget*>(form->BitBtnCancela())})
            if (c->isEnabled()) habilitados << c->objectName();
        // The process menu's items (accept, the ledger files, exit) are closed as well.
        for (QAction* a : form->MnMnuPrincipal()->actions().first()->menu()->actions())
            if (a->isEnabled() && !a->isSeparator()) habilitados << a->text();
        // As an operator would: query, accept, errors, and another company from the keyboard.
        QTest::mouseClick(form->QVDBQbe1(), Qt::LeftButton);
        QTest::mouseClick(form->BitBtnAcepta(), Qt::LeftButton);
        QTest::mouseClick(form->BitBtnErrores(), Qt::LeftButton);
        QTest::keyClick(form->cmbEmpresa(), Qt::Key_Down);
        QTest::mouseClick(form->BitBtnCancela(), Qt::LeftButton);
        form->BitBtnAcepta()->click();
        form->QVDBQbe1()->Click();
    });
    EXPECT_GE(vueltas, 1);
    EXPECT_TRUE(habilitados.isEmpty()) << habilitados.join(QLatin1Char(' ')).toStdString();
    // The run's own errors, its movements of no nature, and nothing the clicks did.
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_EQ(errores(), sinNaturaleza());
    // The presses the guard turned away began no report of their own.
    EXPECT_EQ(form->resultadoCorrida().outcome, rt::RunOutcome::EndedWithErrors);
    EXPECT_FALSE(form->resultadoCorrida().summary.isEmpty());
    EXPECT_EQ(lineas(), movimientos);
    EXPECT_EQ(DtmNmPlimo->CdsNmDncmo->RecordCount(), movimientos);
    EXPECT_EQ(ui::currentCompany(), 1);
    // Afterwards the controls are back, the errors button as this run left it.
    EXPECT_TRUE(form->BitBtnAcepta()->isEnabled());
    EXPECT_TRUE(form->QVDBQbe1()->isEnabled());
    EXPECT_TRUE(form->cmbEmpresa()->isEnabled());
    EXPECT_TRUE(form->BitBtnCancela()->isEnabled());
    EXPECT_TRUE(form->BitBtnErrores()->isEnabled());
    for (QAction* menu : form->MnMnuPrincipal()->actions()) {
        if (!menu->menu()) continue;
        for (QAction* a : menu->menu()->actions()) {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
    }
}

TEST_F(RunTest, TheStopButtonStaysLiveAndTheAcceptMenuLooksDisabled) {
    QAction* aceptarMenu = nullptr;
    // The item is found by its caption, with the ampersand that marks its shortcut, across all
    // menus that have a submenu.
    for (QAction* menu : form->MnMnuPrincipal()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QLatin1String("&Aceptar")) aceptarMenu = a;
    ASSERT_NE(aceptarMenu, nullptr);
    bool menuHabilitado = true;
    int vueltas = 0;
    aceptar([&](QWidget* ventana) {
        // Turns false the first time the item is seen disabled and stays false for the remaining
        // rounds.
        menuHabilitado = menuHabilitado && aceptarMenu->isEnabled();
        // Stop is pressed in the first round only, the earliest point at which the window is
        // visible.
        if (++vueltas == 1) QTest::mouseClick(ventana->findChild<QPushButton*>(QStringLiteral("BDetenerProceso")), Qt::LeftButton);
    });
    ASSERT_GE(vueltas, 1);
    EXPECT_FALSE(menuHabilitado);
    EXPECT_TRUE(aceptarMenu->isEnabled());
    // Stopped early: a shorter file, or none when no movement was written yet.
    EXPECT_LT(lineas(), movimientos);
    // A stopped run still closes with exactly one message.
    EXPECT_EQ(dialogs->messages.size(), 1);

    // A run that ends with errors leaves the errors button enabled.
    w<QLineEdit>("EdtPathFiles")->setText(out.path() + QStringLiteral("/no-such-folder/"));
    aceptar([](QWidget*) {});
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_TRUE(form->BitBtnErrores()->isEnabled());
    EXPECT_TRUE(form->BitBtnAcepta()->isEnabled());
}

// Clicks on the grid's rows and its arrow, page and end keys while a run handles the
// operator's input land in the grid (its current row follows them) and change nothing the
// run writes: the export and the ledger files are the same, byte for byte, as an
// undisturbed run's.
TEST_F(RunTest, ClicksAndKeysInTheGridDuringARunChangeNothingItWrites) {
    controls::TQuorvatDBgrid* grilla = form->QuorvatDBgrid2();
    ASSERT_TRUE(grilla->isVisible());
    data::TDataSet* consultados = DtmNmPlimo->CdsNmDncmo;
    const auto leer = [&](const QString& nombre) {
        QFile f(out.path() + QLatin1Char('/') + nombre);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QAction* comprobantes = nullptr;
    for (QAction* a : form->MnMnuPrincipal()->actions().first()->menu()->actions())
        if (a->objectName() == QLatin1String("MnuGenerarComprobantes")) comprobantes = a;
    ASSERT_NE(comprobantes, nullptr);
    w<QLineEdit>("EdtCtaPte")->setText(QStringLiteral("2815"));

    struct Caso {
        const char* nombre;
        std::function<void()> correr;
        QString archivo;
        QString mensaje;  // the export's movements of no nature are errors; the ledger's are credits
    };
    const Caso casos[] = {
        {"export", [&] { QTest::mouseClick(form->BitBtnAcepta(), Qt::LeftButton); },
         QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt"), QStringLiteral("Proceso terminado con errores")},
        {"ledger", [&] { comprobantes->trigger(); }, QStringLiteral("01-Comprobantes"),
         QStringLiteral("Proceso terminado satisfactoriamente")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        dialogs->messages.clear();
        c.correr();
        const QByteArray quieto = leer(c.archivo);
        ASSERT_FALSE(quieto.isEmpty());

        int vueltas = 0, llegadas = 0;
        QTimer reloj;
        reloj.setInterval(0);
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            if (!ventanaVisible()) return;
            ++vueltas;
            const int antes = consultados->RecNo();
            switch (vueltas % 6) {
            case 0: {
                const QPoint p(40, grilla->rowHeight(0) * (vueltas % 8) + 2);
                QTest::mouseClick(grilla->viewport(), Qt::LeftButton, {}, p);
                if (consultados->RecNo() == grilla->rowAt(p.y()) + 1 && consultados->RecNo() != antes) ++llegadas;
                break;
            }
            case 1: QTest::keyClick(grilla, Qt::Key_Down); break;
            case 2: QTest::keyClick(grilla, Qt::Key_End, Qt::ControlModifier); break;
            case 3: QTest::keyClick(grilla, Qt::Key_PageUp); break;
            case 4: QTest::keyClick(grilla, Qt::Key_Home, Qt::ControlModifier); break;
            default: QTest::keyClick(grilla, Qt::Key_PageDown); break;
            }
            if (vueltas % 6 && consultados->RecNo() != antes) ++llegadas;
            // The window takes the operator's input again only once some time has passed:
            // for a while, every movement finds some waiting.
            if (vueltas < 60) std::this_thread::sleep_for(std::chrono::milliseconds(21));
        });
        reloj.start();
        dialogs->messages.clear();
        c.correr();
        reloj.stop();
        EXPECT_GT(llegadas, 20) << vueltas;
        EXPECT_EQ(dialogs->messages, QStringList{c.mensaje});
        EXPECT_EQ(leer(c.archivo), quieto);
        EXPECT_EQ(consultados->RecordCount(), movimientos);
    }
}

// Accept refuses the loaded movements once payroll changed the date's movements of the
// company since the query (an amount, a movement added, one deleted), or once another
// company is chosen; it writes nothing, and a new query loads them again.
TEST_F(RunTest, AcceptRefusesMovementsChangedSinceTheQuery) {
    std::unique_ptr<data::SDatabase> escritor = session->database().open();
    struct Caso {
        const char* nombre;
        const char* cambio;
        const char* deshacer;
    };
    const Caso casos[] = {
        {"an amount", "UPDATE NM_DNCMO SET VAL_TRAN = VAL_TRAN + 0.01 WHERE NRO_DOCU = (SELECT MIN(NRO_DOCU) FROM NM_DNCMO WHERE COD_EMPR = 1 AND "
                      "FEC_PROC = '2020-10-31 00:00:00') AND COD_EMPR = 1",
         "UPDATE NM_DNCMO SET VAL_TRAN = VAL_TRAN - 0.01 WHERE NRO_DOCU = (SELECT MIN(NRO_DOCU) FROM NM_DNCMO WHERE COD_EMPR = 1 AND "
         "FEC_PROC = '2020-10-31 00:00:00') AND COD_EMPR = 1"},
        {"a movement added", "INSERT INTO NM_DNCMO SELECT * FROM NM_DNCMO WHERE ROWID = (SELECT MIN(ROWID) FROM NM_DNCMO "
                             "WHERE COD_EMPR = 1 AND FEC_PROC = '2020-10-31 00:00:00')",
         "DELETE FROM NM_DNCMO WHERE ROWID = (SELECT MAX(ROWID) FROM NM_DNCMO)"},
        {"a movement deleted", "CREATE TABLE QUITADO AS SELECT * FROM NM_DNCMO WHERE ROWID = (SELECT MAX(ROWID) FROM NM_DNCMO "
                               "WHERE COD_EMPR = 1 AND FEC_PROC = '2020-10-31 00:00:00'); DELETE FROM NM_DNCMO WHERE ROWID = "
                               "(SELECT MAX(ROWID) FROM NM_DNCMO WHERE COD_EMPR = 1 AND FEC_PROC = '2020-10-31 00:00:00')",
         "INSERT INTO NM_DNCMO SELECT * FROM QUITADO; DROP TABLE QUITADO"},
    };
    const QString archivo = out.path() + QStringLiteral("/ArchivoPlano_QNmPlimo_31102020.txt");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const QString& sentencia : QString::fromLatin1(c.cambio).split(QStringLiteral("; "))) escritor->ExecSQL(sentencia);
        aceptar([](QWidget*) {});
        EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Los movimientos de la fecha cambiaron desde la consulta: "
                                                                "presione Consultar para cargarlos de nuevo")});
        EXPECT_EQ(form->resultadoCorrida().outcome, rt::RunOutcome::StoppedByCheck);
        EXPECT_FALSE(QFile::exists(archivo));
        // Queried again, they are the database's and the run goes on.
        QTest::mouseClick(form->QVDBQbe1(), Qt::LeftButton);
        aceptar([](QWidget*) {});
        EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
        EXPECT_EQ(errores(), sinNaturaleza());  // its movements of no nature, its inexact amounts
        EXPECT_EQ(lineas(), DtmNmPlimo->CdsNmDncmo->RecordCount());
        QFile::remove(archivo);
        for (const QString& sentencia : QString::fromLatin1(c.deshacer).split(QStringLiteral("; "))) escritor->ExecSQL(sentencia);
        QTest::mouseClick(form->QVDBQbe1(), Qt::LeftButton);
    }
    // The label says what the grid holds.
    const auto* etiqueta = w<QLabel>("LblConsulta");
    EXPECT_TRUE(etiqueta->text().startsWith(QStringLiteral("Empresa 1 · 31/10/2020 · consultado a las "))) << etiqueta->text().toStdString();

    // Another company after the query.
    QComboBox* caja = form->cmbEmpresa();
    const int otra = caja->findData(2);
    ASSERT_GE(otra, 0);
    caja->setCurrentIndex(otra);
    emit caja->activated(otra);
    ASSERT_EQ(ui::currentCompany(), 2);
    aceptar([](QWidget*) {});
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("La empresa cambió: presione Consultar para cargar sus movimientos")});
    EXPECT_FALSE(QFile::exists(archivo));
}

// Closing during a run asks whether to stop it, from the main window and from the
// progress window, and so does Esc in the progress window: No goes on to the end, Sí stops
// as "Detener Proceso" does; neither window goes while the run walks.
TEST_F(RunTest, ClosingDuringARunAsksWhetherToStopIt) {
    const QString pregunta = QStringLiteral("¿Desea detener el proceso en curso?");
    struct Caso {
        const char* nombre;
        std::function<void(QWidget* progreso)> cerrar;
    };
    const Caso maneras[] = {
        {"the main window", [&](QWidget*) { form->window()->close(); }},
        {"the progress window", [](QWidget* progreso) { progreso->close(); }},
        {"Esc in the progress window", [](QWidget* progreso) { QTest::keyClick(progreso, Qt::Key_Escape); }},
    };
    for (const Caso& c : maneras) {
        for (const bool detener : {false, true}) {
            SCOPED_TRACE(std::string(c.nombre) + (detener ? ", Sí" : ", No"));
            QFile::remove(out.path() + QStringLiteral("/ArchivoPlano_QNmPlimo_31102020.txt"));
            dialogs->questions.clear();
            dialogs->confirmAnswers = {detener};
            int vueltas = 0;
            bool visibles = true;
            aceptar([&](QWidget* progreso) {
                if (++vueltas == 1) c.cerrar(progreso);
                visibles = visibles && form->isVisible() && progreso->isVisible();
            });
            EXPECT_EQ(dialogs->questions, QStringList{pregunta});
            EXPECT_TRUE(visibles);
            EXPECT_TRUE(form->isVisible());
            if (detener) {
                EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
                EXPECT_LT(lineas(), movimientos);
            } else {
                // To the end: its movements of no nature are its only errors.
                EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
                EXPECT_EQ(errores(), sinNaturaleza());
                EXPECT_EQ(lineas(), movimientos);
            }
        }
    }
    // After the run, closing asks nothing.
    dialogs->questions.clear();
    form->window()->close();
    EXPECT_TRUE(dialogs->questions.isEmpty());
}

// Each press leaves the report of its own run: nothing of a dry run before it, nor of its outcome.
TEST_F(RunTest, EachPressLeavesTheReportOfItsOwnRun) {
    rt::setDryRun(true);
    aceptar([](QWidget*) {});
    rt::setDryRun(false);
    const rt::RunResult ensayo = form->resultadoCorrida();
    EXPECT_EQ(ensayo.outcome, rt::RunOutcome::EndedWithErrors);  // its movements of no nature
    EXPECT_EQ(errores(), sinNaturaleza());
    EXPECT_TRUE(ensayo.summary.startsWith(QStringLiteral("Resumen (ensayo): "))) << ensayo.summary.toStdString();
    EXPECT_EQ(ensayo.notes.size(), 2) << ensayo.notes.join(QLatin1Char('|')).toStdString();

    w<QLineEdit>("EdtPathFiles")->setText(out.path() + QStringLiteral("/no-such-folder/"));
    aceptar([](QWidget*) {});
    EXPECT_EQ(form->resultadoCorrida().outcome, rt::RunOutcome::EndedWithErrors);
    EXPECT_TRUE(form->resultadoCorrida().notes.isEmpty()) << form->resultadoCorrida().notes.join(QLatin1Char('|')).toStdString();

    w<QLineEdit>("EdtPathFiles")->setText(QString());
    aceptar([](QWidget*) {});
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Por favor asigne la ruta en la que se va a guardar el archivo")});
    EXPECT_EQ(form->resultadoCorrida().outcome, rt::RunOutcome::StoppedByCheck);
    EXPECT_TRUE(form->resultadoCorrida().summary.isEmpty());
}

// The process menu's balance: nothing before a run; after one, the run's accounts; a second
// export of the same file tells in the final message's details what changed since the first.
TEST_F(RunTest, TheBalanceMenuPrintsTheLastRunsAccounts) {
    QAction* balance = nullptr;
    for (QAction* a : form->MnMnuPrincipal()->actions().first()->menu()->actions())
        if (a->objectName() == QLatin1String("MnuBalanceExportacion")) balance = a;
    ASSERT_NE(balance, nullptr);
    EXPECT_FALSE(balance->isEnabled());

    aceptar([](QWidget*) {});
    ASSERT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});  // its movements of no nature
    EXPECT_FALSE(dialogs->details.last().contains(QStringLiteral("exportación anterior")));
    ASSERT_TRUE(balance->isEnabled());
    QStringList titulos;
    int cuentas = 0;
    rpt::setReportPresenter([&](rpt::Report& r) {
        titulos << r.title();
        rpt::ReportData* d = r.data(QStringLiteral("Cuentas"));
        for (d->First(); !d->Eof(); d->Next()) ++cuentas;
    });
    balance->trigger();
    rpt::setReportPresenter(nullptr);
    EXPECT_EQ(titulos, QStringList{QStringLiteral("Balance de la Exportación")});
    ASSERT_TRUE(form->resultadoCorrida().balance.has_value());
    EXPECT_EQ(cuentas, form->resultadoCorrida().balance->accounts.size());
    EXPECT_GT(cuentas, 1);

    aceptar([](QWidget*) {});
    EXPECT_TRUE(dialogs->details.last().contains(QStringLiteral("\nSin cambios frente a la exportación anterior (")))
        << dialogs->details.last().toStdString();

    // A press that stops at a check leaves no balance to print.
    w<QLineEdit>("EdtPathFiles")->setText(QString());
    aceptar([](QWidget*) {});
    EXPECT_FALSE(balance->isEnabled());
}

// The process menu's reconciliation: after a run, its manifest against the books' trial
// balance the operator picks, previewed as a report with one row per account; before any
// run (or after a press that stopped at a check), the manifest is picked first.
TEST_F(RunTest, TheReconciliationMenuComparesTheExportWithTheBooks) {
    QAction* conciliar = nullptr;
    for (QAction* a : form->MnMnuPrincipal()->actions().first()->menu()->actions())
        if (a->objectName() == QLatin1String("MnuConciliar")) conciliar = a;
    ASSERT_NE(conciliar, nullptr);
    EXPECT_EQ(conciliar->text(), QStringLiteral("Co&nciliar con la Contabilidad…"));

    aceptar([](QWidget*) {});
    // The cases' date ends with errors for its movements of no nature only.
    ASSERT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_EQ(errores(), sinNaturaleza());
    const QString manifiesto = form->resultadoCorrida().manifest;
    ASSERT_TRUE(QFile::exists(manifiesto)) << manifiesto.toStdString();
    // The books as the export left them, but one account booked 1.00 short.
    const nlohmann::json m = nlohmann::json::parse(qvtest::readFile(manifiesto).toStdString());
    QByteArray csv = "cuenta;saldo\n";
    int n = 0;
    for (const auto& c : m["cuentas"]) {
        rt::ExactDecimal d, h;
        rt::ExactDecimal::parse(QString::fromStdString(c["debitos"]), QLatin1Char('.'), d);
        rt::ExactDecimal::parse(QString::fromStdString(c["creditos"]), QLatin1Char('.'), h);
        rt::ExactDecimal saldo = d - h;
        if (n++ == 0) {
            rt::ExactDecimal uno;
            rt::ExactDecimal::parse(QStringLiteral("1"), QLatin1Char('.'), uno);
            saldo = saldo - uno;
        }
        csv += "\"" + QByteArray::fromStdString(c["cuenta"]) + "\";" + saldo.format(QLatin1Char('.'), QChar()).toUtf8() + "\n";
    }
    const QString saldos = out.path() + QStringLiteral("/saldos.csv");
    qvtest::writeFile(saldos, csv);

    struct Visto {
        QString titulo;
        QStringList estados;
    } visto;
    rpt::setReportPresenter([&](rpt::Report& r) {
        visto.titulo = r.title();
        rpt::ReportData* d = r.data(QStringLiteral("Cuentas"));
        for (d->First(); !d->Eof(); d->Next()) visto.estados << d->fieldText(QStringLiteral("ESTADO"));
    });
    dialogs->openAnswers = {saldos};
    conciliar->trigger();
    EXPECT_EQ(visto.titulo, QStringLiteral("Conciliación con la Contabilidad"));
    ASSERT_EQ(visto.estados.size(), n);
    EXPECT_EQ(visto.estados.first(), QStringLiteral("difiere"));
    EXPECT_EQ(visto.estados.count(QStringLiteral("correcto")), n - 1);
    EXPECT_EQ(dialogs->openTitles, QStringList{QStringLiteral("Seleccione el balance de comprobación de la contabilidad")});

    // Without a run of its own, the manifest is asked for first.
    w<QLineEdit>("EdtPathFiles")->setText(QString());
    aceptar([](QWidget*) {});
    ASSERT_TRUE(form->resultadoCorrida().manifest.isEmpty());
    dialogs->openTitles.clear();
    visto = {};
    dialogs->openAnswers = {manifiesto, saldos};
    conciliar->trigger();
    rpt::setReportPresenter(nullptr);
    EXPECT_EQ(dialogs->openTitles, (QStringList{QStringLiteral("Seleccione el manifiesto de la exportación"),
                                                QStringLiteral("Seleccione el balance de comprobación de la contabilidad")}));
    EXPECT_EQ(visto.estados.size(), n);
}

// Each amount of the grid has the digits the file writes of it, on every row: the grid's
// text, its grouping taken away, is the record's amount, also for amounts at the edges of
// the general form (16 whole digits, 17 significant ones, below 0.00001).
TEST_F(RunTest, TheGridShowsEachAmountWithTheDigitsTheFileCarries) {
    rt::FormatSettings fs = rt::formatSettings();
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    rt::setFormatSettings(fs);
    const struct { const char* sql; const char* grilla; } importes[] = {
        {"1234567890123456", "1,23456789012346E15"},
        {"123456789.12345679", "123.456.789,123457"},
        {"1E-06", "1E-6"},
        {"-2907034.99", "-2.907.034,99"},
        {"0", "0"},
        {"0.01", "0,01"},
        {"1234.5", "1.234,5"},
        {"999999999999999", "999.999.999.999.999"},
    };
    std::unique_ptr<data::SDatabase> escritor = session->database().open();
    escritor->ExecSQL(QStringLiteral("CREATE TABLE IMPORTES_ANTES AS SELECT ROWID AS RID, VAL_TRAN FROM NM_DNCMO"));
    int fila = 0;
    for (const auto& c : importes)
        escritor->ExecSQL(QStringLiteral("UPDATE NM_DNCMO SET VAL_TRAN = %1 WHERE ROWID = (SELECT ROWID FROM NM_DNCMO WHERE "
                                         "COD_EMPR = 1 AND FEC_PROC = '2020-10-31 00:00:00' ORDER BY ROWID LIMIT 1 OFFSET %2)")
                              .arg(QString::fromLatin1(c.sql))
                              .arg(fila++ * 7));
    QTest::mouseClick(form->QVDBQbe1(), Qt::LeftButton);
    aceptar([](QWidget*) {});
    escritor->ExecSQL(QStringLiteral("UPDATE NM_DNCMO SET VAL_TRAN = (SELECT VAL_TRAN FROM IMPORTES_ANTES WHERE RID = NM_DNCMO.ROWID)"));
    escritor->ExecSQL(QStringLiteral("DROP TABLE IMPORTES_ANTES"));
    ASSERT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    // The amounts it set are among the run's errors where the file does not carry them
    // exactly; the movements of no nature are there as always.
    for (const QString& e : sinNaturaleza().mid(0, 2)) EXPECT_TRUE(errores().contains(e)) << e.toStdString();

    QFile archivo(out.path() + QStringLiteral("/ArchivoPlano_QNmPlimo_31102020.txt"));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    QStringList lineas = QString::fromLatin1(archivo.readAll()).split(QStringLiteral("\r\n"));
    lineas.removeLast();  // after the last line's end
    auto* g = w<controls::TQuorvatDBgrid>("QuorvatDBgrid1");
    int colValor = -1;
    for (int i = 0; i < g->ColumnCount(); ++i)
        if (g->ColumnFieldName(i) == QLatin1String("VAL_TRAN")) colValor = i;
    ASSERT_GE(colValor, 0);
    ASSERT_EQ(lineas.size(), g->model()->rowCount());
    QSet<QString> vistos;
    for (int r = 0; r < lineas.size(); ++r) {
        const QString enGrilla = g->model()->data(g->model()->index(r, colValor)).toString();
        const QString enArchivo = lineas[r].split(QLatin1Char('\t')).value(int(nmplimo::indice(nmplimo::Columna::Amount)));
        ASSERT_EQ(QString(enGrilla).remove(QLatin1Char('.')), enArchivo) << "row " << r;
        vistos.insert(enGrilla);
    }
    for (const auto& c : importes) EXPECT_TRUE(vistos.contains(QString::fromUtf8(c.grilla))) << c.grilla;
}

// The error report names the run its errors are of, under its title: the process date and
// the type, or the ledger run; a query or another type chosen after the run renames nothing.
TEST_F(RunTest, TheErrorReportNamesItsRun) {
    QStringList impresos;
    rpt::setReportPresenter([&](rpt::Report&) {
        rt::Variant linea;
        DtmGnLibre->RptErroresGetValue(QStringLiteral("gStRptDefinicion"), linea);
        impresos << linea.AsString();
    });
    const auto imprimir = [&] {
        impresos.clear();
        form->BitBtnErroresClick(form->BitBtnErrores());
        return impresos.value(0);
    };
    auto* tipo = w<controls::TRadioGroup>("RgpTipProc");
    auto* ruta = w<QLineEdit>("EdtPathFiles");
    const QString carpeta = ruta->text();

    aceptar([](QWidget*) {});
    EXPECT_EQ(imprimir(), QStringLiteral("Fecha de proceso: 31/10/2020 - Generar Archivo Plano"));

    // "Enviar JSON" without a file: a run with errors that walks nothing.
    tipo->setItemIndex(2);
    ruta->clear();
    aceptar([](QWidget*) {});
    ASSERT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    ASSERT_TRUE(form->BitBtnErrores()->isEnabled());
    w<QLineEdit>("EdtFecProc")->setText(QStringLiteral("30/10/2020"));
    QTest::mouseClick(form->QVDBQbe1(), Qt::LeftButton);
    tipo->setItemIndex(1);
    EXPECT_EQ(imprimir(), QStringLiteral("Fecha de proceso: 31/10/2020 - Enviar JSON"));

    QAction* comprobantes = nullptr;
    for (QAction* a : form->MnMnuPrincipal()->actions().first()->menu()->actions())
        if (a->text() == QLatin1String("Generar &Comprobantes")) comprobantes = a;
    ASSERT_NE(comprobantes, nullptr);
    ruta->setText(carpeta);
    w<QLineEdit>("EdtCtaPte")->setText(QStringLiteral("2815"));
    dialogs->messages.clear();
    comprobantes->trigger();
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado satisfactoriamente")});
    EXPECT_EQ(imprimir(), QStringLiteral("Fecha de proceso: 30/10/2020 - Generar Comprobantes"));
    rpt::setReportPresenter(nullptr);
}

TEST_F(FrmNmPlimoTest, ACompanyChangeDisablesTheErrorsButton) {
    form->setErroresEnabled(true);
    // The tag packs two numbers: (3 << 16) | 2 is 196610, and the company is its low half, 2. The
    // checks below would see another number if the upper half leaked into it.
    ui::Application()->setTag((3 << 16) | 2);
    form->cmbEmpresaChange(form->cmbEmpresa());
    EXPECT_EQ(DtmGnLibre->gSmCodigoEmpresa, 2);
    EXPECT_FALSE(w("BitBtnErrores")->isEnabled());
    EXPECT_EQ(form->CdsGnEmpre()->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(), 2);

    form->setCaptionGrbDatos(QStringLiteral("Nro.Registros(4)"));
    EXPECT_EQ(w<QGroupBox>("GrbDatos")->title(), QStringLiteral("Nro.Registros(4)"));
}

TEST_F(FrmNmPlimoTest, TheErrorsButtonPrintsTheErrorReport) {
    int shown = 0;
    // Counts the reports handed over for display, so the check below holds only if one press
    // prints exactly one report.
    rpt::setReportPresenter([&](rpt::Report&) { ++shown; });
    gInSessionID = 4242;
    form->setErroresEnabled(true);
    w<QPushButton>("BitBtnErrores")->click();
    rpt::setReportPresenter(nullptr);
    EXPECT_TRUE(dialogs->messages.isEmpty()) << dialogs->messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown, 1);
}

// The whole job without a mouse: the date box takes typing at once, Enter in it queries,
// Enter on a focused button presses it, and the base's unseen buttons are no tab stops.
TEST_F(FrmNmPlimoTest, TheKeyboardDoesTheWholeJob) {
    QTemporaryDir out;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* fecha = w<QLineEdit>("EdtFecProc");
    EXPECT_EQ(form->focusWidget(), fecha);
    for (QWidget* oculto : {static_cast<QWidget*>(form->BitBtnCancela()), static_cast<QWidget*>(form->BitBtnAyuda())})
        EXPECT_EQ(oculto->focusPolicy(), Qt::NoFocus) << oculto->objectName().toStdString();

    struct Paso {
        const char* nombre;
        std::function<void()> teclas;
        std::function<void()> efecto;
    };
    const Paso pasos[] = {
        {"Enter in the date box queries its movements",
         [&] {
             QTest::keyClicks(fecha, QStringLiteral("31/10/2020"));
             QTest::keyClick(fecha, Qt::Key_Return);
         },
         [&] {
             ASSERT_TRUE(DtmNmPlimo->CdsNmDncmo->Active());
             EXPECT_GT(DtmNmPlimo->CdsNmDncmo->RecordCount(), 0);
         }},
        {"Enter on a focused type item chooses it",
         [&] {
             w("RgpTipProc_1")->setFocus();
             QTest::keyClick(w("RgpTipProc_1"), Qt::Key_Enter);
         },
         [&] { EXPECT_EQ(w<controls::TRadioGroup>("RgpTipProc")->ItemIndex(), 1); }},
        {"Enter on the focused accept button runs the process",
         [&] {
             QTest::keyClicks(w("EdtPathFiles"), out.path() + QStringLiteral("/"));
             form->BitBtnAcepta()->setFocus();
             QTest::keyClick(form->BitBtnAcepta(), Qt::Key_Return);
         },
         [&] {
             EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
             EXPECT_EQ(errores(), sinNaturaleza());
             EXPECT_TRUE(QFile::exists(out.path() + QStringLiteral("/Json_QNmPlimo_31102020.json")));
         }},
        {"After the run the keyboard is back on accept",
         [] {},
         [&] { EXPECT_EQ(form->focusWidget(), form->BitBtnAcepta()); }},
        {"Enter in a box that is not a button does nothing",
         [&] {
             w("EdtCtaPte")->setFocus();
             QTest::keyClick(w("EdtCtaPte"), Qt::Key_Return);
         },
         [&] { EXPECT_EQ(dialogs->messages.size(), 1); }},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        p.teclas();
        p.efecto();
    }
}

// Only the current record computes its calculated fields; the grid asks the module for the
// others' account names, and reading them never moves the data set.
TEST_F(FrmNmPlimoTest, TheGridShowsTheAccountNameOfEveryRowInView) {
    w<QLineEdit>("EdtFecProc")->setText(QStringLiteral("31/10/2020"));
    form->QVDBQbe1()->click();
    data::SClientDataSet* mov = DtmNmPlimo->CdsNmDncmo;
    ASSERT_GE(mov->RecordCount(), 5);
    QStringList esperados;
    // Record numbers start at 1 and model rows at 0, so record r is kept at position r - 1. Moving
    // to each record makes it the current one, which is when its account name is computed.
    for (int r = 1; r <= 5; ++r) {
        mov->RecNo(r);
        esperados << mov->FieldByName(QStringLiteral("DtfNomCuen"))->AsString();
    }
    // Guards the comparison below: with an empty name here, grids that show nothing could still
    // match.
    ASSERT_FALSE(esperados[0].isEmpty());
    // Parks the cursor in the middle of the five, so rows both before and after the current one
    // have to be answered.
    mov->RecNo(3);
    for (auto* g : {w<controls::TQuorvatDBgrid>("QuorvatDBgrid1"), w<controls::TQuorvatDBgrid>("QuorvatDBgrid2")}) {
        int col = -1;
        // Searched by field name because the two grids do not share one column layout.
        for (int i = 0; i < g->ColumnCount(); ++i)
            if (g->ColumnFieldName(i) == QLatin1String("DtfNomCuen")) col = i;
        ASSERT_GE(col, 0);
        for (int r = 0; r < 5; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(g->model()->data(g->model()->index(r, col)).toString(), esperados[r]);
        }
        // Reading all five rows must leave the cursor on record 3, otherwise painting the grid
        // would move the operator's position.
        EXPECT_EQ(mov->RecNo(), 3);
    }
}

// The grid is for review: typing changes nothing, amounts read in the regional form with
// grouping, and the fields keep their values.
TEST_F(FrmNmPlimoTest, TheGridIsForReviewOnly) {
    rt::FormatSettings fs = rt::formatSettings();
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    rt::setFormatSettings(fs);
    w<QLineEdit>("EdtFecProc")->setText(QStringLiteral("31/10/2020"));
    form->QVDBQbe1()->click();
    data::SClientDataSet* mov = DtmNmPlimo->CdsNmDncmo;
    auto* g = w<controls::TQuorvatDBgrid>("QuorvatDBgrid1");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    int colValor = -1;
    for (int i = 0; i < g->ColumnCount(); ++i)
        if (g->ColumnFieldName(i) == QLatin1String("VAL_TRAN")) colValor = i;
    ASSERT_GE(colValor, 0);
    const QModelIndex celda = g->model()->index(0, colValor);
    EXPECT_FALSE(g->model()->flags(celda) & Qt::ItemIsEditable);
    g->setCurrentIndex(celda);
    const int campo = mov->FieldByName(QStringLiteral("VAL_TRAN"))->Index();
    const double antes = mov->valueAt(1, campo).AsDouble();
    QTest::keyClicks(g, QStringLiteral("4242"));  // at most a search that moves the cursor
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(mov->State(), data::dsBrowse);
    EXPECT_EQ(mov->valueAt(1, campo).AsDouble(), antes);
    EXPECT_EQ(g->model()->data(celda).toString(), rt::FloatToStrGrouped(antes, QLatin1Char(','), QLatin1Char('.')));
    EXPECT_EQ(Qt::Alignment(g->model()->data(celda, Qt::TextAlignmentRole).toInt()) & Qt::AlignRight, Qt::AlignRight);
    // The column is as wide as the amounts it shows.
    EXPECT_GE(g->columnWidth(colValor), g->fontMetrics().horizontalAdvance(g->model()->data(celda).toString()));

    const struct { double valor; const char* texto; } importes[] = {
        {std::numeric_limits<double>::quiet_NaN(), "no es un número"},
        {-std::numeric_limits<double>::infinity(), "-infinito"},
    };
    for (const auto& c : importes)
        EXPECT_EQ(controls::DataSetModel::formatNumber(controls::DataSetModel::kGeneralFormat, c.valor), QString::fromUtf8(c.texto));
    EXPECT_EQ(controls::DataSetModel::formatNumber(QStringLiteral("0"), 1030111777.0), QStringLiteral("1030111777"));

    // Every title can be read in full, however narrow its column: the header's tooltip.
    for (int i = 0; i < g->ColumnCount(); ++i) {
        SCOPED_TRACE(i);
        const QString titulo = g->ColumnTitle(i);
        EXPECT_FALSE(titulo.isEmpty());
        EXPECT_EQ(g->model()->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString(), titulo);
    }
}

// The run walks the movements the query loaded: a date typed after the query is refused
// until they are queried, and nothing is written.
TEST_F(FrmNmPlimoTest, AcceptRefusesADateOtherThanTheLoadedOne) {
    QTemporaryDir out;
    w<QLineEdit>("EdtFecProc")->setText(QStringLiteral("31/10/2020"));
    form->QVDBQbe1()->click();
    ASSERT_TRUE(DtmNmPlimo->CdsNmDncmo->Active());
    w<QLineEdit>("EdtPathFiles")->setText(out.path() + QStringLiteral("/"));
    w<QLineEdit>("EdtFecProc")->setText(QStringLiteral("30/10/2020"));
    for (int tipo : {0, 1}) {
        SCOPED_TRACE(tipo);
        w<controls::TRadioGroup>("RgpTipProc")->setItemIndex(tipo);
        EXPECT_EQ(raised([&] { form->BitBtnAceptaClick(form->BitBtnAcepta()); }),
                  QStringLiteral("La fecha de proceso cambió: presione Consultar para cargar sus movimientos"));
        EXPECT_EQ(form->resultadoCorrida().outcome, rt::RunOutcome::StoppedByCheck);  // batch mode's exit 2
        EXPECT_EQ(gDtFechaProceso, rt::EncodeDate(2020, 10, 31));
        EXPECT_TRUE(QDir(out.path()).isEmpty());
    }
    // Queried again, the date and the rows agree.
    QTest::keyClick(w("EdtFecProc"), Qt::Key_Return);
    EXPECT_EQ(raised([&] { form->BitBtnAceptaClick(form->BitBtnAcepta()); }), QString());
    EXPECT_EQ(gDtFechaProceso, rt::EncodeDate(2020, 10, 30));
}

// The company box takes only companies of GN_EMPRE.
TEST_F(FrmNmPlimoTest, TheCompanyBoxTakesOnlyRegisteredCompanies) {
    QComboBox* caja = form->cmbEmpresa();
    caja->addItem(QStringLiteral("1777"), 1777);  // as the session's company is shown when the table lacks it
    // The signal is emitted by hand because it stands for the operator's choice; the added company
    // is the last item, hence count() - 1.
    emit caja->activated(caja->count() - 1);
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("La empresa 1777 no está registrada en GN_EMPRE")});
    EXPECT_EQ(dialogs->kinds, QList<ui::MessageKind>{ui::MessageKind::Warning});
    EXPECT_EQ(ui::currentCompany(), 1);
    // After the refusal the box goes back to the company in force, so it does not show one that
    // was not taken.
    EXPECT_EQ(caja->currentData().toInt(), 1);

    form->setErroresEnabled(true);
    // The item is found by the company code stored with it, not by its position, which the item
    // added above could change.
    emit caja->activated(caja->findData(2));
    EXPECT_EQ(ui::currentCompany(), 2);
    EXPECT_FALSE(form->BitBtnErrores()->isEnabled());
}

// The calendar opens on the box's date with Spanish month and day names; the form's
// dialogs speak Qt's own Spanish.
TEST_F(FrmNmPlimoTest, TheCalendarAndQtsDialogsSpeakSpanish) {
    auto* picker = w<controls::TQvFecha>("QvFecProc");
    w<QLineEdit>("EdtFecProc")->setText(QStringLiteral("15/03/2021"));
    QDate abierto;
    QLocale idioma;
    QObject::connect(picker, &controls::TQvFecha::popupShown, picker, [&] {
        // Read while the calendar is open and checked after it has closed, when there is nothing
        // left to ask.
        abierto = picker->calendar()->selectedDate();
        idioma = picker->calendar()->locale();
        QTimer::singleShot(0, picker, [picker] { picker->calendar()->window()->close(); });
    }, Qt::SingleShotConnection);
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_EQ(abierto, QDate(2021, 3, 15));
    EXPECT_EQ(idioma.language(), QLocale::Spanish);
    EXPECT_EQ(idioma.monthName(3), QStringLiteral("marzo"));
    // Closing the calendar without a choice leaves the typed date alone.
    EXPECT_EQ(w<QLineEdit>("EdtFecProc")->text(), QStringLiteral("15/03/2021"));

    // A text without a translation comes back as it went in, so "Cancel" here would mean that no
    // Spanish catalogue is installed for Qt's own dialogs.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));
}


} // namespace
