#include "LibreFixture.h"

#include "library/ArchivoTexto.h"
#include "runtime/Exceptions.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using qvtest::LibreTest;

class Banderas : public LibreTest {
protected:
    int32_t generar(const QString& tabla, int empresa = 1) {
        return lib->GenerarRMT(rt::Variant::Array(
            {rt::Variant(int32_t(empresa)), rt::Variant(tabla), rt::Variant(QStringLiteral("RMT_FLAG"))}));
    }
    void bandera(int empresa, int numero) {
        check->ExecSQL(QStringLiteral("INSERT INTO GN_DLOGF (COD_EMPR, RMT_LOGP, RMT_FLAG) VALUES (%1, 0, %2)")
                           .arg(empresa)
                           .arg(numero));
    }
    /// Draws from `procesos` processes at once, `cada` numbers each, for one company:
    /// every number from 1 to procesos * cada comes out exactly once.
    void sortearEnParalelo(int procesos, int cada, int empresa) {
        std::vector<std::unique_ptr<QProcess>> hijos;
        for (int i = 0; i < procesos; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(QV_GENERAR_RMT), {demo->driverName(), demo->database(), QString::number(empresa),
                                                      QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG"),
                                                      QString::number(cada)});
            hijos.push_back(std::move(p));
        }
        QSet<int> vistos;
        int total = 0;
        for (auto& p : hijos) {
            ASSERT_TRUE(p->waitForFinished(240000));
            ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            for (const QByteArray& linea : p->readAllStandardOutput().split('\n'))
                if (!linea.isEmpty()) {
                    vistos.insert(linea.toInt());
                    ++total;
                }
        }
        EXPECT_EQ(total, procesos * cada);
        EXPECT_EQ(vistos.size(), procesos * cada);
        for (int n = 1; n <= procesos * cada; ++n) ASSERT_TRUE(vistos.contains(n)) << n;
    }
    static QString mensaje(const std::function<void()>& f) {
        try {
            f();
        } catch (const rt::Exception& e) {
            return e.Message();
        }
        return QStringLiteral("<no error>");
    }
    QStringList contadores() const {
        return columna(QStringLiteral("SELECT CAST(COD_EMPR AS TEXT) || ':' || NOM_TABL || ':' || "
                                      "COALESCE(CAST(RMT_MAXI AS TEXT), 'null') FROM GN_CORMT ORDER BY COD_EMPR, NOM_TABL"));
    }
};

// The number is the larger of counter + 1 and table maximum + 1; the counter ends holding it.
TEST_P(Banderas, NumberingFollowsCounterAndTableMaximum) {
    struct Case {
        const char* contador;   // nullptr: no counter row; "null": a null RMT_MAXI
        int maximoTabla;        // 0: no rows of the company
        const char* tabla;
        int numero;
    };
    const Case cases[] = {
        {nullptr, 0, "GN_DLOGF", 1},   {nullptr, 4, "gn_dlogf", 5}, {"10", 7, "GN_DLOGF", 11},
        {"10", 25, "gn_dlogf", 26},    {"null", 7, "GN_DLOGF", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tabla << " " << (c.contador ? c.contador : "-") << " " << c.maximoTabla);
        check->ExecSQL(QStringLiteral("DELETE FROM GN_CORMT"));
        check->ExecSQL(QStringLiteral("DELETE FROM GN_DLOGF"));
        if (c.contador)
            check->ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'GN_DLOGF', %1)").arg(QLatin1String(c.contador)));
        if (c.maximoTabla) bandera(1, c.maximoTabla);
        bandera(2, 500);   // another company's numbers do not count
        EXPECT_EQ(generar(QString::fromLatin1(c.tabla)), c.numero);
        EXPECT_EQ(contadores(), QStringList{QStringLiteral("1:GN_DLOGF:%1").arg(c.numero)});
    }
}

// Names that are not plain identifiers are refused before the database is touched.
TEST_P(Banderas, NumberingRefusesNamesThatAreNotIdentifiers) {
    check->ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'GN_DLOGF', 3)"));
    for (const char* tabla : {"GN_X; DROP TABLE GN_CORMT", "", "1GN", "GN_DLOGF--", "\"GN_DLOGF\"", "GN_DLOGF\n",
                              "GN_DLOGF\r\n", "\nGN_DLOGF", "GN DLOGF", ".GN_DLOGF", "GN_DLOGF.", "main..GN_DLOGF",
                              "main.1GN", "$GN", "#GN", "GN_DLOGF$\n", "GN-DLOGF", "GN_DLOGÑ"}) {
        try {
            generar(QString::fromUtf8(tabla));
            ADD_FAILURE() << tabla;
        } catch (const rt::EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("GenerarRMT: el nombre de tabla '%1' no es un identificador válido")
                                       .arg(QString::fromUtf8(tabla)));
        }
    }
    EXPECT_THROW(lib->GenerarRMT(rt::Variant::Array({rt::Variant(int32_t(1)), rt::Variant(QStringLiteral("GN_DLOGF")),
                                                     rt::Variant(QStringLiteral("MAX(1)) FROM GN_CORMT --"))})),
                 rt::EDatabaseError);
    EXPECT_FALSE(lib->DBGnLibre->Connected());
    EXPECT_EQ(contadores(), QStringList{QStringLiteral("1:GN_DLOGF:3")});

    // A draw that fails in the database leaves the counters and the connection as they
    // were: the next draw works.
    check->ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'GN_NOHAY', 8)"));
    EXPECT_THROW(generar(QStringLiteral("GN_NOHAY")), rt::EDatabaseError);
    EXPECT_FALSE(lib->DBGnLibre->InTransaction());
    EXPECT_EQ(generar(QStringLiteral("GN_DLOGF")), 4);
    EXPECT_EQ(contadores(), (QStringList{QStringLiteral("1:GN_DLOGF:4"), QStringLiteral("1:GN_NOHAY:8")}));
}

// Names with a schema before them, or with "$" or "#" after the first character, are
// identifiers too: they reach the database, which answers for them.
TEST_P(Banderas, NumberingTakesQualifiedNamesAndDollarSigns) {
    check->ExecSQL(QStringLiteral("CREATE TABLE GN_DLOG$ (COD_EMPR SMALLINT NOT NULL, RMT_FLAG INTEGER NOT NULL)"));
    check->ExecSQL(QStringLiteral("INSERT INTO GN_DLOG$ VALUES (1, 41)"));
    bandera(1, 6);
    const QString esquema = qvtest::perEngine(engine(), {{"SQLite", "main.GN_DLOGF"}, {"PG", "public.gn_dlogf"}});
    struct Case {
        QString tabla;
        int numero;
    };
    for (const Case& c : {Case{esquema, 7}, Case{esquema, 8}, Case{QStringLiteral("GN_DLOG$"), 42}}) {
        SCOPED_TRACE(c.tabla.toStdString());
        EXPECT_EQ(generar(c.tabla), c.numero);
    }
    EXPECT_EQ(contadores(), (QStringList{QStringLiteral("1:GN_DLOG$:42"), QStringLiteral("1:%1:8").arg(esquema.toUpper())}));
    // "#" passes the check; these engines refuse it as part of a name.
    const QString error = mensaje([&] { generar(QStringLiteral("GN_DLOG#")); });
    EXPECT_FALSE(error.contains(QStringLiteral("no es un identificador"))) << error.toStdString();
    EXPECT_NE(error, QStringLiteral("<no error>"));
}

// Eight processes drawing from one company and table get every number once, no gap.
TEST_P(Banderas, NumberingUnderContentionHandsOutEachNumberOnce) {
    constexpr int kProcesos = 8, kCada = 500;
    sortearEnParalelo(kProcesos, kCada, 1);
    EXPECT_EQ(contadores(), QStringList{QStringLiteral("1:GN_DLOGF:%1").arg(kProcesos * kCada)});
}

// GN_CORMT may come without a key on (COD_EMPR, NOM_TABL): the first draw inserts, a null
// counter is filled in place, and processes drawing the first numbers at once still get
// distinct ones and leave one row.
TEST_P(Banderas, NumberingNeedsNoKeyOnTheCounters) {
    check->ExecSQL(QStringLiteral("DROP TABLE GN_CORMT"));
    check->ExecSQL(
        QStringLiteral("CREATE TABLE GN_CORMT (COD_EMPR SMALLINT NOT NULL, NOM_TABL VARCHAR(30) NOT NULL, RMT_MAXI INTEGER)"));
    EXPECT_EQ(generar(QStringLiteral("GN_DLOGF")), 1);
    EXPECT_EQ(generar(QStringLiteral("gn_dlogf")), 2);
    check->ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (2, 'GN_DLOGF', NULL)"));
    bandera(2, 7);
    EXPECT_EQ(generar(QStringLiteral("GN_DLOGF"), 2), 8);
    EXPECT_EQ(generar(QStringLiteral("GN_DLOGF"), 2), 9);
    sortearEnParalelo(4, 50, 3);
    EXPECT_EQ(contadores(), (QStringList{QStringLiteral("1:GN_DLOGF:2"), QStringLiteral("2:GN_DLOGF:9"),
                                         QStringLiteral("3:GN_DLOGF:200")}));
}

// Flags: the folder is made, the file opened for appending, each flag a line and a row
// numbered through the counter, on the module's own connection (the session's alias).
TEST_P(Banderas, FlagsWriteLinesAndNumberedRows) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("Procesos/Banderas/Nomina.txt"));
    iniciar();
    lib->InicBanderas(ruta, db.get(), QStringLiteral("OTRO"), rt::EncodeDate(2020, 11, 1));
    EXPECT_TRUE(lib->gBoBanderasAbierto);
    EXPECT_EQ(lib->gStCodUsua, QStringLiteral("ADMIN"));
    EXPECT_EQ(lib->gStCodProg, QStringLiteral("QNmPlimo"));
    lib->GenerarBandera(QStringLiteral("inicio"));
    lib->GenerarBandera(QStringLiteral("fin"));
    lib->CerrarBanderas(0, 0);
    EXPECT_FALSE(lib->gBoBanderasAbierto);
    EXPECT_EQ(columna(QStringLiteral("SELECT CAST(RMT_FLAG AS TEXT) || ':' || TXT_FLAG || ':' || COD_USUA || ':' || "
                                     "COD_PROG || ':' || CAST(RMT_LOGP AS TEXT) FROM GN_DLOGF ORDER BY RMT_FLAG")),
              (QStringList{QStringLiteral("1:inicio:ADMIN:QNmPlimo:77"), QStringLiteral("2:fin:ADMIN:QNmPlimo:77")}));

    // A second run appends to the same file.
    lib->InicBanderas(ruta, db.get(), QString(), 0);
    lib->GenerarBandera(QStringLiteral("otra"));
    lib->CerrarBanderas(0, 0);
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("inicio\r\nfin\r\notra\r\n"));
}

// A flags file that is a pipe, or a folder, is refused at once in the flags' words; the
// text file itself refuses one that appears after that check.
TEST_P(Banderas, FlagsFileMustBeARegularFile) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("Nomina.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    iniciar();
    for (const QString& ruta : {fifo, dir.path()}) {
        SCOPED_TRACE(ruta.toStdString());
        EXPECT_EQ(mensaje([&] { lib->InicBanderas(ruta, db.get(), QString(), 0); }),
                  QStringLiteral("Error al iniciar Banderas: el archivo de banderas '%1' no es un archivo regular").arg(ruta));
        EXPECT_FALSE(lib->gBoBanderasAbierto);
        GnLibre::TTextFile archivo;
        archivo.AssignFile(ruta);
        for (const auto& abrir : {std::function<void()>([&] { archivo.Append(); }), std::function<void()>([&] { archivo.Rewrite(); })})
            EXPECT_TRUE(mensaje(abrir).startsWith(QStringLiteral("Cannot open file \"%1\".").arg(ruta)));
        EXPECT_FALSE(archivo.IsOpen());
    }
}

// A NUL in a flag stays in its line; its row keeps it as U+FFFD with the text after it.
TEST_P(Banderas, FlagWithNulKeepsTheTextAfterIt) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("Nomina.txt"));
    iniciar();
    lib->InicBanderas(ruta, db.get(), QString(), 0);
    lib->GenerarBandera(QStringLiteral("antes") + QChar(u'\0') + QStringLiteral("despues"));
    lib->CerrarBanderas(0, 0);
    EXPECT_EQ(columna(QStringLiteral("SELECT TXT_FLAG FROM GN_DLOGF")),
              QStringList{QStringLiteral("antes") + QChar(QChar::ReplacementCharacter) + QStringLiteral("despues")});
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antes\0despues\r\n", 15));
}

TEST_P(Banderas, FlagFailuresLeaveNoRow) {
    QTemporaryDir dir;
    qvtest::writeFile(dir.filePath(QStringLiteral("archivo")), "x");
    try {
        lib->InicBanderas(dir.filePath(QStringLiteral("archivo/sub/b.txt")), db.get(), QString(), 0);
        FAIL() << "no error";
    } catch (const rt::EInOutError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al iniciar Banderas: no se pudo crear la carpeta")))
            << e.Message().toStdString();
    }
    EXPECT_THROW(lib->GenerarBandera(QStringLiteral("sin iniciar")), rt::EInOutError);
    EXPECT_TRUE(columna(QStringLiteral("SELECT TXT_FLAG FROM GN_DLOGF")).isEmpty());
}

QV_SERVER_TEST_SUITE(Banderas);

} // namespace
