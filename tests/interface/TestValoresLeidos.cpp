// A stored value its column cannot hold, in the window: the query loads every movement, the
// grid says what the value is not, and the run fails only that movement with the entry a
// batch run writes, the value included.
#include "ModuloPrueba.h"

#include "appserver/DemoDatabase.h"

#include "controls/DataSetModel.h"
#include "data/SDataSource.h"
#include "data/SQuery.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct Caso {
    const char* nombre;
    bool pg;
    const char* columna;
    const char* valor;  // SQL text of the stored value
    const char* entrada;  // the error entry after "Movimiento N: "
    const char* grilla;   // what the grid shows in that cell
    const char* crear = "";  // how the PostgreSQL database is created; when given, it is then made SQL_ASCII
};

class ValoresLeidos : public ::testing::TestWithParam<Caso>, protected qvtest::ModuloInterfaz {
protected:
    void SetUp() override {
        if (GetParam().pg) QV_REQUIRE_PG();
        demo = std::make_unique<qvtest::DemoDatabase>(qvtest::engine(GetParam().pg ? "PG" : "SQLite"),
                                                      QString::fromLatin1(GetParam().crear));
        if (*GetParam().crear) demo->toSqlAscii();
        escritor = demo->open();
        montar(QStringList{QStringLiteral("DriverID=") + demo->driverName(), QStringLiteral("Database=") + demo->database()},
               kTextos);
    }
    void TearDown() override {
        desmontar();
        escritor.reset();
    }
    int contar(const QString& sql) {
        data::SQuery q;
        q.Connection = escritor.get();
        q.SQL = QStringList{sql};
        q.Open();
        return q.Fields(0)->AsInteger();
    }

    std::unique_ptr<qvtest::DemoDatabase> demo;
    std::unique_ptr<data::SDatabase> escritor;
};

TEST_P(ValoresLeidos, TheWindowLoadsTheMovementAndTheRunFailsOnlyIt) {
    const Caso& c = GetParam();
    escritor->ExecSQL(QStringLiteral("UPDATE NM_DNCMO SET %1 = %2 WHERE NRO_DOCU = 'M0005' AND COD_EMPR = 1")
                          .arg(QLatin1String(c.columna), QLatin1String(c.valor)));
    const int movimientos = contar(QStringLiteral(
        "SELECT COUNT(*) FROM NM_DNCMO D, BI_EMPLE B WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL "
        "AND D.COD_EMPR = 1 AND D.FEC_PROC = '2020-10-31 00:00:00'"));

    gDtFechaProceso = rt::EncodeDate(2020, 10, 31);
    data::SClientDataSet* mov = module->CdsNmDncmo;
    mov->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(gDtFechaProceso);
    mov->Open();  // no data-layer failure: every movement is loaded
    EXPECT_EQ(mov->RecordCount(), movimientos);
    ASSERT_TRUE(mov->Locate(QStringLiteral("NRO_DOCU"), rt::Variant(QStringLiteral("M0005")), data::loPartialKey));
    const int numero = mov->RecNo();

    // The grid's cell of that value.
    data::SDataSource fuente;
    fuente.DataSet(mov);
    controls::DataSetModel modelo;
    modelo.setDataSource(&fuente);
    modelo.setColumnFields({QString::fromLatin1(c.columna)});
    mov->First();  // another record is current: the row is read in place
    EXPECT_EQ(modelo.data(modelo.index(numero - 1, 0)).toString(), QString::fromUtf8(c.grilla));

    module->GenerarJson(0, out);
    EXPECT_EQ(dialogs->messages.last(), QStringLiteral("Proceso terminado con errores"));
    // Beside the entries of the cases' movements of no nature, in the walk's order.
    QMap<int, QString> entradas = sinNaturaleza();
    entradas[numero] = QStringLiteral("Movimiento %1: ").arg(numero) + QString::fromUtf8(c.entrada);
    EXPECT_EQ(errores(), entradas.values());
    const QByteArray archivo = qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt"));
    EXPECT_EQ(archivo.count("\r\n"), movimientos - 1);
}

const Caso kCasos[] = {
    {"TextAmount", false, "VAL_TRAN", "'doce'", "el valor 'doce' de VAL_TRAN no es un número", "no es un número"},
    {"TextInAWholeNumber", false, "COD_CONC", "'once'", "el valor 'once' de COD_CONC no es un número", "no es un número"},
    {"ADateThatDoesNotRead", false, "FEC_DOCU", "'no es fecha'", "el valor 'no es fecha' de FEC_DOCU no es una fecha",
     "no es una fecha"},
    {"ADateBeyondTheCalendar", true, "FEC_DOCU", "'infinity'", "el valor 'infinity' de FEC_DOCU no es una fecha",
     "no es una fecha"},
    // Bytes that are no UTF-8: SQLite keeps what it is given, and so does a PostgreSQL
    // database in SQL_ASCII, whose server would refuse the whole read for them.
    {"TextThatIsNoUtf8", false, "CCO_RELA", "CAST(X'5AE93130' AS TEXT)",
     "el valor 'Z\\xE910' de CCO_RELA no es un texto UTF-8 válido", "no se puede leer"},
    {"TextThatIsNoUtf8InSqlAscii", true, "CCO_RELA", "E'Z\\xe910'",
     "el valor 'Z\\xE910' de CCO_RELA no es un texto UTF-8 válido", "no se puede leer",
     "LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0"},
};

INSTANTIATE_TEST_SUITE_P(Columnas, ValoresLeidos, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& p) { return std::string(p.param.nombre); });

} // namespace
