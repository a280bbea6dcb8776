// The process form's "Generar Comprobantes" menu item over the demo database: its checks,
// the bridge account from its box, and the ledger posting file it runs.

#include "FormFixture.h"

#include "data/SClientDataSet.h"
#include "interface/DNmPlimo.h"
#include "interface/ProgressWindow.h"
#include "library/UGnLibre.h"
#include "proce/SessionGlobals.h"
#include "runtime/DateTime.h"
#include "runtime/Regional.h"
#include "screens/UNmPlimo.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The bridge account is a global that outlives the form, so it is cleared on both sides of each
// test; otherwise an account typed in one would carry over to the next.
class FrmComprobantesTest : public qvtest::FrmNmPlimoFixture {
protected:
    void SetUp() override {
        FrmNmPlimoFixture::SetUp();
        form->show();
        gStCuentaPuente.clear();
    }
    void TearDown() override {
        FrmNmPlimoFixture::TearDown();
        gStCuentaPuente.clear();
    }

    // The item as the operator finds it: in the main menu's process menu.
    QAction* item() {
        // Any missing link, be it the bar, its first menu or the item, gives null, which the test
        // asserts on before using the result.
        auto* barra = form->findChild<QMenuBar*>(QStringLiteral("MnMnuPrincipal"));
        if (!barra || barra->actions().isEmpty() || !barra->actions().first()->menu()) return nullptr;
        // text() keeps the mnemonic's ampersand, so the comparison has to include it.
        for (QAction* a : barra->actions().first()->menu()->actions())
            if (a->text() == QLatin1String("Generar &Comprobantes")) return a;  // Alt+P, C
        return nullptr;
    }
    // The name must be the object name of a line edit on the form, as the result is used directly.
    void escribir(const char* name, const QString& text) {
        form->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
    }

};

TEST_F(FrmComprobantesTest, TheMenuItemChecksItsInputsAndWritesTheLedgerFile) {
    QAction* comprobantes = item();
    ASSERT_NE(comprobantes, nullptr);
    // It follows the base's accept item.
    auto* proceso = qobject_cast<QMenu*>(comprobantes->parent());
    ASSERT_NE(proceso, nullptr);
    const QList<QAction*> items = proceso->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.indexOf(comprobantes), 1);

    QTemporaryDir dir;
    // Each row spoils one input and leaves the other valid, so exactly one message can be
    // expected: a blank date, month 13, a blank path.
    const struct { const char* fecha; QString ruta; const char* error; } checks[] = {
        {"  ", dir.path(), "Por favor asigne una fecha de proceso"},
        {"31/13/2020", dir.path(), "Formato de fecha no válido"},
        {"31/10/2020", QStringLiteral("  "), "Por favor asigne la ruta en la que se va a guardar el archivo"},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.error);
        // The recorder accumulates messages, so without this the second turn would also see the
        // first one's.
        dialogs->messages.clear();
        escribir("EdtFecProc", QString::fromUtf8(c.fecha));
        escribir("EdtPathFiles", c.ruta);
        comprobantes->trigger();
        EXPECT_EQ(dialogs->messages, QStringList{QString::fromUtf8(c.error)});
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }

    // While the run walks, the item cannot start another one.
    bool habilitadoDuranteLaCorrida = true;
    // The factory is called in the middle of the run, which makes it a probe for the item's state.
    // It returns no window, and the run has to finish without one.
    nmplimo::progressWindowFactory() = [&](QObject*) {
        habilitadoDuranteLaCorrida = comprobantes->isEnabled();
        return std::unique_ptr<nmplimo::IProgressWindow>();
    };
    dialogs->messages.clear();
    escribir("EdtFecProc", QStringLiteral("31/10/2020"));
    escribir("EdtPathFiles", dir.path());
    escribir("EdtCtaPte", QStringLiteral("  2815 "));
    comprobantes->trigger();
    // The lambda refers to locals of this test, so it must not stay installed after they are gone.
    nmplimo::progressWindowFactory() = nullptr;
    EXPECT_FALSE(habilitadoDuranteLaCorrida);
    EXPECT_TRUE(comprobantes->isEnabled());
    EXPECT_EQ(dialogs->messages, QStringList{"Proceso terminado satisfactoriamente"});
    // Read as day, month, year because the fixture sets the date format to dd/mm/yyyy.
    EXPECT_EQ(gDtFechaProceso, rt::EncodeDate(2020, 10, 31));
    EXPECT_EQ(gStRutaDestino, dir.path());
    // Typed as "  2815 ": the surrounding blanks are dropped before the account is stored.
    EXPECT_EQ(gStCuentaPuente, QStringLiteral("2815"));
    // Hidden files are listed too, so a leftover working file would show up. The list is exact and
    // sorted by name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"01-Comprobantes", "Comprobantes.manifest.json"}));
    // This count depends on the demo data and changes with it.
    EXPECT_EQ(DtmNmPlimo->cuentasComprobantes().agregados, 319);
    EXPECT_FALSE(DtmNmPlimo->CdsNmNcmov->Active());
    // A run without errors leaves the errors button disabled.
    EXPECT_FALSE(form->BitBtnErrores()->isEnabled());
}

} // namespace
