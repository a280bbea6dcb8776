// A process type of the test's own, registered in the table of types: the form offers it,
// batch mode's --tipo takes it and its help names it, and a run writes its format (or
// refuses a named .json file, which its format is not).

#include "FormFixture.h"

#include "controls/QVDBQbe.h"
#include "controls/RadioGroup.h"
#include "interface/ColumnasRegistro.h"
#include "interface/RegistroInterfaz.h"
#include "interface/TiposProceso.h"
#include "proce/SessionGlobals.h"
#include "runner/RunnerOptions.h"
#include "runner/StartError.h"
#include "runner/Usage.h"
#include "runtime/RunState.h"
#include "screens/PasosLote.h"
#include "screens/UINFOP50.h"
#include "testmain/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// One line per record: its account and its amount, separated by a semicolon.
constexpr nmplimo::Columna kColumnasCsv[] = {nmplimo::Columna::Account, nmplimo::Columna::Amount};

class FormatoCsv final : public nmplimo::FormatoSalida {
public:
    nmplimo::ConjuntoColumnas columnas() const override { return kColumnasCsv; }
    QString nombreArchivo(const QString& carpeta, rt::TDateTime fecha, int32_t) const override {
        return carpeta + QStringLiteral("/Prueba_") + rt::FormatDateTime(QStringLiteral("DDMMYYYY"), fecha) +
               QStringLiteral(".csv");
    }
    void agregarRegistro(const nmplimo::TRegistroInterfaz& r, QString& out) const override {
        out += r[nmplimo::Columna::Account] + QLatin1Char(';') + r.importe() + QStringLiteral("\r\n");
    }
};

const FormatoCsv kCsv;

class TipoDePrueba : public qvtest::FrmNmPlimoFixture {
protected:
    void SetUp() override {
        // Before the form is made: its items come from the table as it stands then.
        indice = nmplimo::registrarTipoProceso({QStringLiteral("Generar &CSV"), &kCsv, true, false});
        FrmNmPlimoFixture::SetUp();
        nmplimo::installProgressWindow();
    }
    void TearDown() override {
        nmplimo::progressWindowFactory() = nullptr;
        FrmNmPlimoFixture::TearDown();
        nmplimo::retirarTipoProceso(indice);
    }
    template <typename T = QWidget>
    T* w(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Queries the date's movements, then accepts with the test's type towards `ruta`.
    void aceptar(const QString& fecha, const QString& ruta) {
        w<QLineEdit>("EdtFecProc")->setText(fecha);
        QTest::mouseClick(form->QVDBQbe1(), Qt::LeftButton);
        w<QLineEdit>("EdtPathFiles")->setText(ruta);
        w<controls::TRadioGroup>("RgpTipProc")->button(indice)->click();
        dialogs->messages.clear();
        QTest::mouseClick(form->BitBtnAcepta(), Qt::LeftButton);
    }

    int indice = -1;
};

TEST_F(TipoDePrueba, TheFormTheCommandLineAndTheHelpOfferIt) {
    ASSERT_EQ(indice, 3);
    auto* tipos = w<controls::TRadioGroup>("RgpTipProc");
    EXPECT_EQ(tipos->Items(),
              (QStringList{"Generar Archivo Plano", "Generar JSON", "Enviar JSON", "Generar CSV"}));
    ASSERT_NE(tipos->button(3), nullptr);
    EXPECT_EQ(tipos->button(3)->text(), QStringLiteral("Generar &CSV"));
    // The box grows by an item, inside it, and the grids below give up the room.
    EXPECT_GT(tipos->height(), 66);
    EXPECT_LE(tipos->button(3)->geometry().bottom(), tipos->contentsRect().bottom());
    for (const char* grilla : {"GrbDatos", "GrpbxJSON"}) {
        SCOPED_TRACE(grilla);
        EXPECT_GT(w(grilla)->y(), tipos->geometry().bottom());
        EXPECT_EQ(w(grilla)->geometry().bottom(), 70 + 369 - 1);
    }

    const auto& pasos = nmplimo::pasosLote();
    const runner::KnownSteps conocidos = {{"QNmPlimo", {pasos.steps, std::size_t(pasos.count)}}};
    const auto opciones = [&](const char* tipo) {
        return runner::parseOptions({QStringLiteral("--batch"), QStringLiteral("--tipo"), QString::fromLatin1(tipo),
                                     QStringLiteral("QNmPlimo")},
                                    conocidos);
    };
    EXPECT_EQ(opciones("3").steps.value(QStringLiteral("--tipo")), QStringLiteral("3"));
    try {
        opciones("4");
        ADD_FAILURE() << "--tipo 4 was taken";
    } catch (const runner::StartError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid value '4' for --tipo (expected an integer from 0 to 3)"));
    }
    const QString ayuda = QString::fromStdString(runner::usageText(conocidos));
    EXPECT_TRUE(ayuda.contains(QStringLiteral("\n  --tipo 0|1|2|3 "))) << ayuda.toStdString();
}

TEST_F(TipoDePrueba, ItsRunWritesItsFormatAndRefusesANamedJsonFile) {
    QTemporaryDir out;
    aceptar(QStringLiteral("30/11/2020"), out.path() + QLatin1Char('/'));
    EXPECT_EQ(dialogs->messages.value(0), QStringLiteral("Proceso terminado satisfactoriamente"));
    EXPECT_EQ(form->resultadoCorrida().outcome, rt::RunOutcome::Succeeded);
    const QByteArray csv = qvtest::readFile(out.filePath(QStringLiteral("Prueba_30112020.csv")));
    EXPECT_EQ(csv.count("\r\n"), 5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+;\\d")).match(QString::fromLatin1(csv)).hasMatch()) << csv.constData();
    const auto manifiesto =
        nlohmann::json::parse(qvtest::readFile(out.filePath(QStringLiteral("Prueba_30112020.csv.manifest.json"))).toStdString());
    EXPECT_EQ(manifiesto.value("tipo", ""), "Generar CSV");

    // A named .json file is JSON text: under the CSV name it would pass for the format. The
    // form refuses it as a check; the run refuses it too, for a caller that asks directly.
    const QString json = out.filePath(QStringLiteral("Json_QNmPlimo_30112020.json"));
    qvtest::writeFile(json, "[{\r\n\"CAMPO1\": \"x\"\r\n}]\r\n");
    QFile::remove(out.filePath(QStringLiteral("Prueba_30112020.csv")));
    const QString rechazo =
        QStringLiteral("El tipo de proceso \"Generar CSV\" no reutiliza un archivo JSON: asigne la carpeta de destino");
    aceptar(QStringLiteral("30/11/2020"), json);
    EXPECT_EQ(dialogs->messages, QStringList{rechazo});
    EXPECT_EQ(form->resultadoCorrida().outcome, rt::RunOutcome::StoppedByCheck);

    rt::RunRequest pedido;
    pedido.company = 1;
    pedido.processDate = rt::EncodeDate(2020, 11, 30);
    pedido.destination = json;
    pedido.type = int16_t(indice);
    dialogs->messages.clear();
    const rt::RunResult r = DtmNmPlimo->Exportar(pedido);
    EXPECT_EQ(r.outcome, rt::RunOutcome::EndedWithErrors);
    EXPECT_EQ(r.errors, QStringList{rechazo});
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("Prueba_30112020.csv"))));
    EXPECT_EQ(qvtest::readFile(json), QByteArray("[{\r\n\"CAMPO1\": \"x\"\r\n}]\r\n"));
}

} // namespace
