/*
 * Runs the base process form through a derived form that logs its handlers, against the demo
 * database the whole suite shares. Each case gets a fresh form, recording dialogs and a company
 * tag reset to 1, because the tag and the dialogs are process-wide state. The form connects to
 * nothing until a case calls FormCreate, so a case first sets the tag it wants and then creates.
 * The layout cases skip creation and only resize the form and read geometry.
 */
#include "DemoSession.h"

#include "controls/QNotas.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "proce/FormaProcesos.h"
#include "proce/SessionGlobals.h"
#include "runtime/Exceptions.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A process form as a plug-in derives it: its creation handler runs first and calls the
// base one last; company changes are logged.
class FormaDePrueba : public TFrmFormaProcesos {
public:
    QStringList log;
    // The number logged is the company dataset's open state, 0 before the base handler and 1 after
    // it. That shows a derived handler can still prepare things before the connection is made.
    void FormCreate(QObject* Sender = nullptr) override {
        log << QStringLiteral("derived:") + QString::number(CdsGnEmpre()->Active());
        TFrmFormaProcesos::FormCreate(Sender);
        log << QStringLiteral("base done:") + QString::number(CdsGnEmpre()->Active());
    }
    // The company is logged before the base handler runs, so the entry shows that the tag already
    // holds the new choice when a derived form is told of it.
    void cmbEmpresaChange(QObject* Sender) override {
        log << QStringLiteral("empresa:%1").arg(ui::currentCompany());
        TFrmFormaProcesos::cmbEmpresaChange(Sender);
    }
};

class FormaProcesosTest : public qvtest::DemoSessionTest {
protected:
    void SetUp() override {
        ui::Application()->setTag(1);
        auto rec = std::make_unique<ui::RecordingDialogs>();
        // The raw pointer is kept because ownership moves to the ui layer on the next line; it is
        // good only until TearDown puts the saved dialogs back.
        dialogs = rec.get();
        saved = ui::setDialogs(std::move(rec));
    }
    void TearDown() override { ui::setDialogs(std::move(saved)); }

    QString campo(const char* name) { return forma.CdsGnEmpre()->FieldByName(QString::fromLatin1(name))->AsString(); }

    ui::RecordingDialogs* dialogs = nullptr;
    std::unique_ptr<ui::IDialogs> saved;
    FormaDePrueba forma;
};

TEST_F(FormaProcesosTest, CreationConnectsAndOpensTheCurrentCompanyLast) {
    ui::Application()->setTag((7 << 16) | 2);  // only the low 16 bits are the company
    EXPECT_FALSE(forma.DCOMCnction()->Connected());  // construction connects nothing
    forma.FormCreate();
    EXPECT_EQ(forma.log, (QStringList{"derived:0", "base done:1"}));
    EXPECT_TRUE(forma.DCOMCnction()->Connected());
    EXPECT_EQ(forma.CdsGnEmpre()->ProviderName, QStringLiteral("DtsPTemporal"));
    EXPECT_FALSE(forma.CdsGnEmpre()->CommandText.contains(QLatin1Char('2')));  // a parameter, not spliced
    ASSERT_EQ(forma.CdsGnEmpre()->RecordCount(), 1);
    EXPECT_EQ(campo("COD_EMPR"), QStringLiteral("2"));
    EXPECT_EQ(campo("NIT_EMPR"), QStringLiteral("1790012345001"));
    EXPECT_EQ(campo("PAI_EMPR"), QStringLiteral("593"));
    EXPECT_NE(forma.CdsGnEmpre()->FindField(QStringLiteral("BMP_REPO")), nullptr);

    // The selector lists the companies and shows the current one.
    ASSERT_EQ(forma.cmbEmpresa()->count(), 2);
    EXPECT_EQ(forma.cmbEmpresa()->currentData().toInt(), 2);
    EXPECT_EQ(forma.NotasQuorvat()->TituloForma(), forma.windowTitle());
}

// Starting from (7 << 16) | 1, the choice must replace only the low half and keep the 7 above it.
TEST_F(FormaProcesosTest, ChoosingACompanySetsTheTagAndRunsTheChangeHandler) {
    ui::Application()->setTag((7 << 16) | 1);
    forma.FormCreate();
    // Drops the entries creation logged, so the comparison below sees only what the choice caused.
    forma.log.clear();
    // Qt emits activated only for a user's choice, not for a change made in code, so the test
    // emits it itself. Index 1 is company 2.
    emit forma.cmbEmpresa()->activated(1);  // the operator picks the second company
    EXPECT_EQ(ui::Application()->Tag(), (qint64(7) << 16) | 2);
    EXPECT_EQ(forma.log, QStringList{"empresa:2"});
    EXPECT_EQ(campo("NOM_EMPR"), QStringLiteral("COMERCIALIZADORA ANDINA DEL ECUADOR S.A."));
}

TEST_F(FormaProcesosTest, ACompanyTheTableLacksOpensAnEmptyRecord) {
    ui::Application()->setTag(99);
    forma.FormCreate();
    EXPECT_TRUE(forma.CdsGnEmpre()->Active());
    EXPECT_TRUE(forma.CdsGnEmpre()->IsEmpty());
    // The selector still shows 99 although the table has no such row, so the operator sees which
    // company is current.
    EXPECT_EQ(forma.cmbEmpresa()->currentData().toInt(), 99);
}

// The session keeps asking for the alias DEMO. The first settings file defines only OTRO, and the
// second defines DEMO over a path that does not exist; both must surface as the same exception
// type and leave the dataset closed.
TEST_F(FormaProcesosTest, AnUnreachableServerFailsTheCreation) {
    const struct { const char* name; QByteArray conexiones; } cases[] = {
        {"alias not defined", "[OTRO]\nDriver=SQLite\nDatabase=/tmp/x.db\n"},
        {"database missing", "[DEMO]\nDriver=SQLite\nDatabase=/nonexistent/folder/demo.db\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::SettingsDir otra;
        otra.writeConexiones(c.conexiones);
        FormaDePrueba f;
        EXPECT_THROW(f.FormCreate(), rt::EDatabaseError);
        EXPECT_FALSE(f.CdsGnEmpre()->Active());
    }
}

TEST_F(FormaProcesosTest, CancelClosesTheProcessWindowAndHelpNamesTheProgram) {
    gStNombProg = QStringLiteral("QNmPlimo");
    forma.setWindowTitle(QStringLiteral("Plano Contable Velmor"));
    forma.BitBtnAyuda()->click();
    EXPECT_EQ(dialogs->messages, QStringList{"QNmPlimo - Plano Contable Velmor"});

    // Embedded: cancel closes the host's window, which holds the form.
    QWidget host;
    forma.setParent(&host);
    host.show();
    ASSERT_TRUE(host.isVisible());
    forma.BitBtnCancela()->click();
    EXPECT_FALSE(host.isVisible());
    // The form is a member of the fixture, not a heap object. It must leave the host before the
    // host is destroyed, since a QWidget deletes its children.
    forma.setParent(nullptr);
    gStNombProg.clear();
}

// The expected figures follow from fixed margins. At 850 x 610 the top band takes 63, leaving 547;
// the scroll area is 850 - 14 = 836 wide, and the status band sits at 547 - 25 - 4 = 518. The logo
// keeps 186 from the right edge: 850 - 186 = 664 and 1000 - 186 = 814.
TEST_F(FormaProcesosTest, ResizingMovesTheBandsWithTheForm) {
    forma.CambiarTamano(850, 610);
    forma.show();
    EXPECT_EQ(forma.size(), QSize(850, 610));
    EXPECT_EQ(forma.GridPanel1()->geometry(), QRect(0, 0, 850, 63));
    EXPECT_EQ(forma.PnlFrmPrncpal()->geometry(), QRect(0, 63, 850, 547));
    EXPECT_EQ(forma.ScBFrm()->geometry(), QRect(7, 3, 836, 512));
    EXPECT_EQ(forma.PnlStatus()->geometry(), QRect(7, 518, 836, 25));
    EXPECT_EQ(forma.PnlQuorvaT()->x(), 664);
    EXPECT_TRUE(forma.MnMnuPrincipal()->isVisible());
    QCoreApplication::processEvents();  // layouts settle
    // The menu's position is mapped into the panel's coordinates, so the check holds however
    // deeply the menu bar is nested.
    const QRect menu(forma.MnMnuPrincipal()->mapTo(forma.PnlMenu(), QPoint(0, 0)), forma.MnMnuPrincipal()->size());
    EXPECT_EQ(menu.topLeft(), QPoint(4, 38));
    EXPECT_GE(menu.height(), 18);
    EXPECT_LE(menu.right(), forma.cmbEmpresa()->x());
    EXPECT_EQ(forma.MnMnuPrincipal()->actions().size(), 2);

    forma.CambiarTamano(1000, 700);
    EXPECT_EQ(forma.size(), QSize(1000, 700));
    EXPECT_EQ(forma.PnlQuorvaT()->x(), 814);  // the logo stays at the right
    EXPECT_EQ(forma.PnlStatus()->geometry(), QRect(7, 608, 986, 25));
    EXPECT_EQ(forma.AreaTrabajo()->size(), QSize(986, 602));

    forma.CambiarAltura(500);
    EXPECT_EQ(forma.size(), QSize(1000, 500));
    EXPECT_EQ(forma.AreaTrabajo()->size(), QSize(986, 512));  // never below its design size
    // Negative sizes are taken as 0.
    forma.CambiarTamano(-5, -5);
    EXPECT_EQ(forma.size(), QSize(0, 0));
}

// A process form that asks for no least width keeps the width it was drawn for: narrower,
// its work area scrolls and the bands' controls stay in their places.
TEST_F(FormaProcesosTest, WithoutALeastWidthANarrowFormScrolls) {
    forma.CambiarTamano(850, 610);
    forma.show();
    const QRect empresa = forma.cmbEmpresa()->geometry();
    forma.CambiarTamano(800, 610);
    // At 800 wide the scroll area shows 800 - 14 = 786 of a work area that stays 836, so 50 pixels
    // are reached by scrolling.
    EXPECT_EQ(forma.AreaTrabajo()->width(), 836);
    EXPECT_EQ(forma.ScBFrm()->width(), 786);
    EXPECT_EQ(forma.cmbEmpresa()->geometry(), empresa);
}

} // namespace
