#include "ModuloPrueba.h"

#include "interface/CamposMovimiento.h"
#include "interface/ColumnasRegistro.h"

#include "runtime/CodePage.h"
#include "runtime/Manifest.h"
#include "data/DataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <functional>
#include <limits>
#include <memory>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class GenerarJsonTest : public qvtest::ModuloInterfazTest {
protected:
    void SetUp() override {
        montar(qvtest::demoDatabaseParams(qvtest::engine("SQLite")),
               "[Regional]\nFormatoFechaCorta=dd/mm/yyyy\nSeparadorDecimal=.\nSeparadorMiles=,\n");
    }

    void consultar(rt::TDateTime fecha) {
        gDtFechaProceso = fecha;
        module->CdsNmDncmo->Close();
        module->CdsNmDncmo->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(fecha);
        module->CdsNmDncmo->Open();
    }

    QStringList archivos() { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

const rt::TDateTime k31Oct2020 = rt::EncodeDate(2020, 10, 31);

TEST_F(GenerarJsonTest, AStopClosesTheDocumentSoItStaysValidJson) {
    consultar(k31Oct2020);
    detenerTras = 3;
    module->GenerarJson(1, out);
    EXPECT_EQ(visto.ventanas, 1);
    EXPECT_EQ(visto.total, module->CdsNmDncmo->RecordCount());
    EXPECT_EQ(visto.ids, (std::vector<int>{1, 2, 3}));  // the record number identifies the movement
    EXPECT_EQ(visto.mensajes, QStringList{QStringLiteral("Procesando, por favor espere")});
    const QByteArray doc = qvtest::readFile(out + QStringLiteral("Json_QNmPlimo_31102020.json"));
    EXPECT_TRUE(doc.startsWith("[{\r\n\"CAMPO1\":\"31.10.2020\",\r\n"));
    EXPECT_TRUE(doc.endsWith("\"\r\n}]\r\n"));
    const auto parsed = nlohmann::json::parse(doc.toStdString(), nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[2]["CAMPO10"], "2");
    // A stop is not a success: the list says how far the run went.
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_EQ(errores(), QStringList{QStringLiteral("Proceso detenido por el usuario: se escribieron 3 de 323 movimientos")});
    EXPECT_TRUE(form->errores);
    EXPECT_EQ(visto.finalizados, 1);  // the window ends finished, not busy
    // The movements after the stop are left out; the window shows what was written.
    EXPECT_EQ(visto.resumen, QStringLiteral("Resumen: 3 movimientos escritos, 320 omitidos, 0 con errores; "
                                            "débitos 300,150.00; créditos 0.00; descuadre 300,150.00"));
    EXPECT_EQ(archivos(), (QStringList{QStringLiteral("Json_QNmPlimo_31102020.json"), QStringLiteral("Json_QNmPlimo_31102020.json.manifest.json")}));
    // The file is whole, but not the whole date: its manifest says so.
    QStringList checks;
    for (const rt::ManifestCheck& c : rt::verifyManifest(out + QStringLiteral("Json_QNmPlimo_31102020.json.manifest.json"))) checks << c.line();
    EXPECT_EQ(checks, (QStringList{QStringLiteral("correcto: Json_QNmPlimo_31102020.json"),
                                   QStringLiteral("incompleto: Json_QNmPlimo_31102020.json.manifest.json (320 movimientos omitidos)")}));
}

// The walk counts the movements it walks and checks them against the read's: a walk
// moved under it (a movement walked twice, the rest skipped) ends with errors, says so,
// and its manifest is not complete, whatever its file holds.
TEST_F(GenerarJsonTest, AWalkThatDoesNotMatchItsReadEndsWithErrors) {
    struct Caso {
        const char* nombre;
        std::function<void(data::TDataSet&)> mover;
        const char* entrada;
    };
    const Caso casos[] = {
        {"back to the first", [](data::TDataSet& ds) { ds.First(); },
         "El recorrido no corresponde a la lectura: se recorrieron 325 movimientos de 323 leídos"},
        {"on to the last", [](data::TDataSet& ds) { ds.Last(); },
         "El recorrido no corresponde a la lectura: se recorrieron 2 movimientos de 323 leídos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        consultar(k31Oct2020);
        // After the second finished movement, as a stray move of the walked cursor would.
        alTerminar = [&](int terminados) {
            if (terminados == 2) c.mover(*module->CdsCorrida);
        };
        module->GenerarJson(0, out);
        alTerminar = nullptr;
        EXPECT_EQ(dialogs->messages.last(), QStringLiteral("Proceso terminado con errores"));
        EXPECT_TRUE(errores().contains(QString::fromUtf8(c.entrada))) << errores().join(QLatin1Char('|')).toStdString();
        const auto m = nlohmann::json::parse(
            qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt.manifest.json")).toStdString());
        EXPECT_FALSE(m["completo"].get<bool>());
    }
}

// The window's run walks a cursor of its own: moving the grid's data set while it runs
// (as a click or a key in the grid does) changes nothing it writes.
TEST_F(GenerarJsonTest, MovingTheQueriedRowsDuringARunChangesNothing) {
    consultar(k31Oct2020);
    module->GenerarJson(0, out);
    const QByteArray quieto = qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt"));
    ASSERT_FALSE(quieto.isEmpty());
    data::TDataSet& grilla = *module->CdsNmDncmo;
    int movidos = 0;
    alTerminar = [&](int terminados) {
        switch (terminados % 4) {
        case 0: grilla.First(); break;
        case 1: grilla.Last(); break;
        case 2: grilla.RecNo(terminados); break;
        default: grilla.Prior(); break;
        }
        ++movidos;
    };
    module->GenerarJson(0, out);
    alTerminar = nullptr;
    EXPECT_EQ(movidos, grilla.RecordCount());
    // The cases' movements of no nature are its only errors.
    EXPECT_EQ(dialogs->messages.last(), QStringLiteral("Proceso terminado con errores"));
    EXPECT_EQ(errores(), sinNaturaleza().values());
    EXPECT_EQ(qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt")), quieto);
}

TEST_F(GenerarJsonTest, ADateWithoutMovementsIsToldAndWritesNothing) {
    qvtest::writeFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_01102020.txt"), "earlier run");
    consultar(rt::EncodeDate(2020, 10, 1));
    module->GenerarJson(0, out);
    EXPECT_EQ(errores(), QStringList{QStringLiteral("No hay movimientos para procesar en la fecha de proceso")});
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_TRUE(form->errores);
    EXPECT_EQ(qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_01102020.txt")), QByteArray("earlier run"));
    EXPECT_EQ(archivos().size(), 1);
}

// The file is complete, but what describes it could not be written: the run says so.
TEST_F(GenerarJsonTest, AManifestThatCannotBeWrittenIsAGeneralError) {
    consultar(k31Oct2020);
    const QString manifiesto = out + QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt.manifest.json");
    QDir().mkpath(manifiesto);
    module->GenerarJson(0, out);
    const QStringList e = errores();
    ASSERT_EQ(e.size(), 6);
    EXPECT_EQ(e.mid(0, 5), sinNaturaleza().values());
    EXPECT_TRUE(e[5].startsWith(QStringLiteral("Error General: No se puede crear el archivo \"%1\"").arg(manifiesto))) << e[5].toStdString();
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt")));
}

TEST_F(GenerarJsonTest, AClosedDataSetIsOneGeneralError) {
    gDtFechaProceso = k31Oct2020;
    module->GenerarJson(0, out);
    const QStringList e = errores();
    ASSERT_EQ(e.size(), 1);
    EXPECT_TRUE(e[0].startsWith(QStringLiteral("Error General: "))) << e[0].toStdString();
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_TRUE(archivos().isEmpty());
}

// A process type that no output format serves is refused, not written in another type's
// format under another type's name.
TEST_F(GenerarJsonTest, ATypeNoFormatServesIsRefusedAndWritesNothing) {
    consultar(k31Oct2020);
    for (const int16_t tipo : {int16_t(3), int16_t(-1)}) {
        SCOPED_TRACE(tipo);
        module->GenerarJson(tipo, out);
        EXPECT_EQ(errores(), QStringList{QStringLiteral("Error General: Tipo de proceso %1 no válido").arg(tipo)});
        EXPECT_EQ(dialogs->messages.last(), QStringLiteral("Proceso terminado con errores"));
        EXPECT_TRUE(archivos().isEmpty());
    }
}

TEST_F(GenerarJsonTest, AnUnwritableFolderIsAGeneralErrorAndLeavesNothing) {
    consultar(k31Oct2020);
    module->GenerarJson(0, dir.path() + QStringLiteral("/no-such-folder/"));
    const QStringList e = errores();
    ASSERT_EQ(e.size(), 1);
    EXPECT_TRUE(e[0].startsWith(QStringLiteral("Error General: No se puede crear el archivo"))) << e[0].toStdString();
    EXPECT_TRUE(archivos().isEmpty());
}

TEST_F(GenerarJsonTest, FailedMovementsAreCountedAndLeftOutWhileTheRunGoesOn) {
    // A movement list with only COD_EMPL: every record fails to build, for the first field of
    // the movement table it lacks.
    auto* mov = module->CdsNmDncmo;
    data::SClientDataSet sinCampo;
    sinCampo.AddField(QStringLiteral("COD_EMPL"), data::TFieldType::ftFloat);
    sinCampo.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        sinCampo.Append();
        sinCampo.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(800 + i);
        sinCampo.Post();
    }
    module->CdsNmDncmo = &sinCampo;
    gDtFechaProceso = k31Oct2020;
    module->GenerarJson(1, out);
    module->CdsNmDncmo = mov;
    // With no record there is no document: an empty one would later post an empty object.
    QStringList esperados(3, QStringLiteral("Field 'COD_INTE' not found"));
    esperados << QStringLiteral("Ningún movimiento generó registro: no se escribió el archivo \"%1\"")
                     .arg(out + QStringLiteral("Json_QNmPlimo_31102020.json"));
    EXPECT_EQ(errores(), esperados);
    EXPECT_TRUE(archivos().isEmpty());
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_TRUE(form->errores);
}

// The file stops growing part way (a file size limit makes the kernel refuse the write
// once the JSON document passes 100 KB), while records are turned into text and written on
// threads of their own: the failure reaches the run as its general error, with the
// system's reason, and nothing is left in the folder.
TEST_F(GenerarJsonTest, AWriteThatFailsPartWayIsTheRunsGeneralErrorAndLeavesNothing) {
    consultar(k31Oct2020);
    struct sigaction ignorar = {}, antes = {};
    ignorar.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignorar, &antes), 0);
    rlimit limite = {}, original = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    limite = original;
    limite.rlim_cur = 100 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    module->GenerarJson(1, out);
    ::setrlimit(RLIMIT_FSIZE, &original);
    ::sigaction(SIGXFSZ, &antes, nullptr);

    // The entries of the movements walked before the write failed (the cases' movements of
    // no nature come well within the first 100 KB), then the failure.
    const QStringList e = errores();
    ASSERT_GE(e.size(), 3) << e.join(QLatin1Char('\n')).toStdString();
    const QStringList previas = e.mid(0, e.size() - 1);
    EXPECT_EQ(previas, sinNaturaleza().values().mid(0, previas.size()));
    EXPECT_TRUE(e.last().startsWith(QStringLiteral("Error General: No se puede escribir el archivo"))) << e.last().toStdString();
    EXPECT_TRUE(e.last().contains(QStringLiteral("el archivo supera el tamaño que el disco admite"))) << e.last().toStdString();
    EXPECT_TRUE(archivos().isEmpty()) << archivos().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_TRUE(form->errores);
}

TEST_F(GenerarJsonTest, AStopBeforeTheFirstMovementWritesNoFile) {
    consultar(k31Oct2020);
    for (int tipo : {0, 1}) {
        SCOPED_TRACE(tipo);
        detenerTras = 0;
        module->GenerarJson(int16_t(tipo), out);
        ASSERT_EQ(errores().size(), 2);
        EXPECT_EQ(errores()[0], QStringLiteral("Proceso detenido por el usuario: se escribieron 0 de 323 movimientos"));
        EXPECT_TRUE(errores()[1].startsWith(QStringLiteral("Ningún movimiento generó registro"))) << errores()[1].toStdString();
        EXPECT_TRUE(archivos().isEmpty());
        EXPECT_TRUE(form->errores);
    }
}

// Movements with the fields a record reads, in memory, one row per case.
struct FilaHostil {
    const char* caso;
    QString nombreCuenta;
    QString codInte;
    double valor;
};

class ValoresHostiles : public GenerarJsonTest {
protected:
    void SetUp() override {
        GenerarJsonTest::SetUp();
        nmplimo::declararCamposLeidos(mov, nmplimo::kCamposMovimiento);
        mov.CreateDataSet();
        for (const FilaHostil& m : filas) {
            mov.Append();
            mov.FieldByName(QStringLiteral("TIP_CONT"))->AsString(QStringLiteral("N"));
            mov.FieldByName(QStringLiteral("SUB_CUE1"))->AsString(QStringLiteral("510"));
            mov.FieldByName(QStringLiteral("SUB_CUE2"))->AsString(QStringLiteral("S"));
            mov.FieldByName(QStringLiteral("NAT_TRAN"))->AsString(QStringLiteral("D"));
            mov.FieldByName(QStringLiteral("COD_CUEN"))->AsString(QStringLiteral("510"));
            mov.FieldByName(QStringLiteral("DtfNomCuen"))->AsString(m.nombreCuenta);
            mov.FieldByName(QStringLiteral("COD_INTE"))->AsString(m.codInte);
            mov.FieldByName(QStringLiteral("VAL_TRAN"))->AsFloat(m.valor);
            mov.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(800);
            mov.Post();
        }
        original = module->CdsNmDncmo;
        module->CdsNmDncmo = &mov;
        gDtFechaProceso = k31Oct2020;
    }
    void TearDown() override {
        module->CdsNmDncmo = original;
        GenerarJsonTest::TearDown();
    }

    const std::vector<FilaHostil> filas = {
        {"plain", QStringLiteral("SUELDOS"), QStringLiteral("E01"), 150},
        {"tab", QStringLiteral("SUEL\tDOS"), QStringLiteral("E01"), 151},
        {"carriage return", QStringLiteral("SUELDOS"), QStringLiteral("E\r01"), 152},
        {"line feed", QStringLiteral("SUELDOS\n0.0\tforged"), QStringLiteral("E01"), 153},
        {"infinite", QStringLiteral("SUELDOS"), QStringLiteral("E01"), std::numeric_limits<double>::infinity()},
        {"not a number", QStringLiteral("SUELDOS"), QStringLiteral("E01"), std::numeric_limits<double>::quiet_NaN()},
        {"outside the code page", QStringLiteral("Ω SUELDOS 😀"), QStringLiteral("E01"), 156},
        {"beyond exact sums", QStringLiteral("SUELDOS"), QStringLiteral("E01"), 1e308},
        {"nul", QStringLiteral("SUEL") + QChar(0) + QStringLiteral("DOS"), QStringLiteral("E01"), 158},
        {"a control character past ASCII", QStringLiteral("SUELDOS"), QStringLiteral("E01") + QChar(0x85), 159},
    };
    data::SClientDataSet mov;
    data::SClientDataSet* original = nullptr;
};

TEST_F(ValoresHostiles, TheFlatFileLeavesOutWhatWouldBreakItsLines) {
    module->GenerarJson(0, out);
    const QByteArray plano = qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt"));
    const QList<QByteArray> lineas = plano.split('\n');
    ASSERT_EQ(lineas.size(), 3) << plano.toStdString();  // two lines, each ended by CR LF
    EXPECT_TRUE(lineas[0].contains("\t150\t"));
    EXPECT_TRUE(lineas[1].contains("\t156\t"));
    EXPECT_TRUE(lineas[1].contains("510 - ? SUELDOS ?\t"));  // one "?" per character, pairs included
    for (const QByteArray& l : lineas.mid(0, 2)) EXPECT_EQ(l.count('\t'), nmplimo::kColumnas);
    EXPECT_EQ(errores(), (QStringList{
        QStringLiteral("Movimiento 2: el campo CAMPO25 (COD_CUEN, DtfNomCuen) contiene un tabulador o un salto de línea"),
        QStringLiteral("Movimiento 3: el campo CAMPO19 (COD_INTE) contiene un tabulador o un salto de línea"),
        QStringLiteral("Movimiento 4: el campo CAMPO25 (COD_CUEN, DtfNomCuen) contiene un tabulador o un salto de línea"),
        QStringLiteral("Movimiento 5: el valor de VAL_TRAN no es un número finito (inf)"),
        QStringLiteral("Movimiento 6: el valor de VAL_TRAN no es un número finito (nan)"),
        QStringLiteral("Movimiento 8: el valor de VAL_TRAN está fuera del rango de los importes (1E308)"),
        QStringLiteral("Movimiento 9: el campo CAMPO25 (COD_CUEN, DtfNomCuen) contiene un carácter de control (U+0000)"),
        QStringLiteral("Movimiento 10: el campo CAMPO19 (COD_INTE) contiene un carácter de control (U+0085)"),
        QStringLiteral("Se escribieron como \"?\" 2 caracteres de 1 movimientos que la página de códigos 1252 no puede representar"),
    }));
    EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    EXPECT_TRUE(form->errores);
    // The window counts the failed movements, as its summary does; the list's note on
    // replaced characters is not a movement.
    EXPECT_EQ(visto.errores, errores().mid(0, 8));
    EXPECT_TRUE(visto.resumen.contains(QStringLiteral("8 con errores"))) << visto.resumen.toStdString();
    // The final message names the file where it went and shows the first five errors.
    ASSERT_EQ(dialogs->kinds, QList<ui::MessageKind>{ui::MessageKind::Warning});
    const QString detalle = dialogs->details.value(0);
    EXPECT_TRUE(detalle.startsWith(visto.resumen + QStringLiteral("\n\nArchivo escrito:\n") +
                                   QFileInfo(out + QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt")).absoluteFilePath() +
                                   QStringLiteral("\n\nErrores:\n") + errores()[0]))
        << detalle.toStdString();
    EXPECT_TRUE(detalle.contains(errores()[4]));
    EXPECT_FALSE(detalle.contains(errores()[5]));
    EXPECT_TRUE(detalle.endsWith(QStringLiteral("(y 4 más en el reporte de errores)")));
}

TEST_F(ValoresHostiles, TheJsonFileEscapesLineBreaksAndRefusesNonFiniteAmounts) {
    module->GenerarJson(1, out);
    const QByteArray doc = qvtest::readFile(out + QStringLiteral("Json_QNmPlimo_31102020.json"));
    const auto parsed = nlohmann::json::parse(doc.toStdString(), nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << doc.toStdString();
    ASSERT_EQ(parsed.size(), 7u);
    EXPECT_EQ(parsed[6]["CAMPO19"], "E01?");
    EXPECT_EQ(parsed[1]["CAMPO25"], "510 - SUEL\tDOS");
    EXPECT_EQ(parsed[2]["CAMPO19"], "E\r01");
    EXPECT_EQ(parsed[3]["CAMPO17"], "153");
    EXPECT_EQ(parsed[4]["CAMPO17"], "156");
    // What JSON escapes is escaped (a NUL among them); a control character it allows in a
    // text stays one, in the code page ("?" where the code page lacks it).
    EXPECT_EQ(parsed[5]["CAMPO25"], std::string("510 - SUEL\0DOS", 14));
    EXPECT_TRUE(doc.contains("SUEL\\u0000DOS")) << doc.toStdString();
    for (const char c : doc) EXPECT_FALSE(uchar(c) < 0x20 && c != '\r' && c != '\n');
    EXPECT_EQ(errores(), (QStringList{
        QStringLiteral("Movimiento 5: el valor de VAL_TRAN no es un número finito (inf)"),
        QStringLiteral("Movimiento 6: el valor de VAL_TRAN no es un número finito (nan)"),
        QStringLiteral("Movimiento 8: el valor de VAL_TRAN está fuera del rango de los importes (1E308)"),
        QStringLiteral("Se escribieron como \"?\" 3 caracteres de 2 movimientos que la página de códigos 1252 no puede representar"),
    }));
}

TEST_F(GenerarJsonTest, ADestinationWithoutAFolderPartIsTheCurrentFolder) {
    consultar(k31Oct2020);
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    module->GenerarJson(0, QStringLiteral("sub"));
    QDir::setCurrent(antes);
    EXPECT_EQ(errores(), sinNaturaleza().values());
    EXPECT_EQ(archivos(), (QStringList{QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt"),
                                       QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt.manifest.json")}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/ArchivoPlano_QNmPlimo_31102020.txt")));
}

TEST_F(GenerarJsonTest, ANamedJsonFileIsReusedWithoutWalkingTheMovements) {
    const QString named = out + QStringLiteral("previo.json");
    // UTF-16 with its byte-order mark: the copy comes out in the code page with CR LF lines.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : QStringLiteral("[{\"a\":\"Peña\"}]\n"))
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    qvtest::writeFile(named, utf16);
    gDtFechaProceso = k31Oct2020;
    module->GenerarJson(1, named);
    EXPECT_EQ(visto.total, -1);  // the window was never shown: nothing was walked
    EXPECT_EQ(qvtest::readFile(out + QStringLiteral("Json_QNmPlimo_31102020.json")), QByteArray("[{\"a\":\"Pe\xF1" "a\"}]\r\n"));
    EXPECT_TRUE(errores().isEmpty());

    // A differently cased extension is not a JSON file name: the movements are walked.
    consultar(rt::EncodeDate(2020, 10, 1));
    module->GenerarJson(0, out + QStringLiteral("previo.JSON"));
    EXPECT_EQ(errores(), QStringList{QStringLiteral("No hay movimientos para procesar en la fecha de proceso")});
}

// An empty named file is refused by every process type, and nothing is written: an empty
// copy would pass for a day without postings.
TEST_F(GenerarJsonTest, AnEmptyNamedJsonFileIsRefusedByEveryType) {
    gDtFechaProceso = k31Oct2020;
    for (const QByteArray& content : {QByteArray(), QByteArray("  \r\n")}) {
        for (const int16_t tipo : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(tipo) + " '" + content.toStdString() + "'");
            const QString path = out + QStringLiteral("vacio.json");
            qvtest::writeFile(path, content);
            dialogs->messages.clear();
            module->GenerarJson(tipo, path);
            EXPECT_EQ(errores(), QStringList{QStringLiteral("El archivo JSON \"%1\" está vacío").arg(path)});
            EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
            EXPECT_EQ(archivos(), QStringList{QStringLiteral("vacio.json")});
        }
    }
}

TEST_F(GenerarJsonTest, SendingNeedsAValidNamedJsonFile) {
    struct Caso { const char* name; QByteArray content; const char* error; };
    const Caso casos[] = {
        {nullptr, {}, "Seleccione el archivo JSON a enviar"},
        {"vacio.json", "  \r\n", "El archivo JSON \"%1\" está vacío"},
        {"roto.json", "[{\"a\":", "El archivo \"%1\" no contiene un documento JSON válido"},
    };
    gDtFechaProceso = k31Oct2020;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.error);
        QString path = out;
        if (c.name) {
            path += QLatin1String(c.name);
            qvtest::writeFile(path, c.content);
        }
        dialogs->messages.clear();
        module->GenerarJson(2, path);
        EXPECT_EQ(errores(), QStringList{QString::fromUtf8(c.error).arg(path)});
        EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Proceso terminado con errores")});
    }
    // A missing file cannot be read: a general error.
    module->GenerarJson(2, out + QStringLiteral("falta.json"));
    ASSERT_EQ(errores().size(), 1);
    EXPECT_TRUE(errores()[0].startsWith(QStringLiteral("Error General: Cannot open file")));
}

// The named file is read only when it is a regular file within the size limit: a link to
// /dev/zero or a FIFO would never end, a huge file would take the machine's memory.
TEST_F(GenerarJsonTest, ANamedJsonFileMustBeARegularFileWithinTheLimit) {
    settings.writeTextos("[Regional]\nFormatoFechaCorta=dd/mm/yyyy\nSeparadorDecimal=.\n[ServicioWeb]\nTamanoMaximoJson=1\n");
    const QString cero = out + QStringLiteral("cero.json"), fifo = out + QStringLiteral("fifo.json");
    const QString grande = out + QStringLiteral("grande.json"), justo = out + QStringLiteral("justo.json");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(cero).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const qsizetype mega = 1 << 20;
    qvtest::writeFile(grande, "[" + QByteArray(mega - 1, ' ') + "]");
    qvtest::writeFile(justo, "[" + QByteArray(mega - 2, ' ') + "]");
    const QString noRegular = QStringLiteral("Error General: Cannot open file \"%1\". Not a regular file");
    const QString excede = QStringLiteral("Error General: El archivo JSON \"%1\" supera el tamaño máximo de 1 MB "
                                          "(TamanoMaximoJson en [ServicioWeb] de Textos.ini)");
    const struct { int tipo; QString ruta, error; } casos[] = {
        {1, cero, noRegular.arg(cero)}, {2, cero, noRegular.arg(cero)}, {2, fifo, noRegular.arg(fifo)},
        {1, grande, excede.arg(grande)}, {2, grande, excede.arg(grande)},
    };
    gDtFechaProceso = k31Oct2020;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        module->GenerarJson(int16_t(c.tipo), c.ruta);
        EXPECT_EQ(errores(), QStringList{c.error});
    }
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("Json_QNmPlimo_31102020.json")));

    // At the limit it is still read, and copied as it stands.
    module->GenerarJson(1, justo);
    EXPECT_TRUE(errores().isEmpty());
    EXPECT_EQ(qvtest::readFile(out + QStringLiteral("Json_QNmPlimo_31102020.json")), qvtest::readFile(justo) + "\r\n");
}

} // namespace
