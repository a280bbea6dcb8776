#include "LibreFixture.h"

#include "runtime/Exceptions.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qvtest::LibreTest;

class RegistroErrores : public LibreTest {};

// One row per log key: the first entry inserts, later ones are appended after CR LF; a
// second thread number is a key of its own.
TEST_P(RegistroErrores, DirectModeJoinsTheMessagesOfOneKey) {
    iniciar();
    lib->GrabarLog(rt::Variant(int32_t(7)), QStringLiteral("[ODBC]Tabla bloqueada"));
    lib->GrabarLogQ2(QStringLiteral("  segundo  "));
    EXPECT_TRUE(lib->gBoIndErro);
    iniciar(QStringLiteral("QNmPlimo"), 2);
    lib->GrabarLog(rt::Variant(QStringLiteral("E1")), QStringLiteral("otro hilo"));
    EXPECT_EQ(textosLog(), (QStringList{QStringLiteral("<b>7:</b>  Tabla bloqueada\r\n  segundo  "),
                                        QStringLiteral("<b>E1:</b>  otro hilo")}));
    EXPECT_EQ(columna(QStringLiteral("SELECT COD_PROG || '|' || COD_USUA || '|' || ACT_ESTA || '|' || RMT_LOGP FROM GN_DLOGE "
                                     "ORDER BY RMT_ERRO")),
              (QStringList{QStringLiteral("QNmPlimo|ADMIN|A|77"), QStringLiteral("QNmPlimo|ADMIN|A|77")}));
}

// The inserting write keeps 1024 characters of an entry with a code; appending keeps it
// whole, and so does every write of a message without a code.
TEST_P(RegistroErrores, InsertCutsCodedEntriesTo1024) {
    iniciar();
    const QString mensaje(1500, QLatin1Char('x'));
    const QString entrada = QStringLiteral("<b>1:</b>  ") + mensaje;
    lib->GrabarLog(rt::Variant(int32_t(1)), mensaje);
    lib->GrabarLog(rt::Variant(int32_t(1)), mensaje);
    iniciar(QStringLiteral("QNmPlimo"), 3);
    const QString enorme(100000, QLatin1Char('z'));
    lib->GrabarLogQ2(enorme);
    EXPECT_EQ(textosLog(), (QStringList{entrada.left(1024) + QStringLiteral("\r\n") + entrada, enorme}));
}

// A NUL in a message cannot reach a PostgreSQL text: on both engines it is kept as U+FFFD
// and the text after it stays, in every write.
TEST_P(RegistroErrores, NulInAMessageKeepsTheTextAfterIt) {
    const QChar nul(u'\0'), visible(QChar::ReplacementCharacter);
    const QString conNul = QStringLiteral("antes") + nul + QStringLiteral("después");
    const QString guardado = QStringLiteral("antes") + visible + QStringLiteral("después");
    iniciar();
    lib->GrabarLog(rt::Variant(int32_t(3)), conNul);
    lib->GrabarLogQ2(conNul);
    lib->InicLogCache(QStringLiteral("QNmPlimo"), 1, 77, db.get(), QStringLiteral("ADMIN"), rt::EncodeDate(2020, 10, 31),
                      QString(), 5);
    lib->GrabarLogQ2(conNul);
    lib->AplicarLogCache();
    EXPECT_EQ(lib->PendientesLogCache(), 0);
    EXPECT_EQ(textosLog(), (QStringList{QStringLiteral("<b>3:</b>  ") + guardado + QStringLiteral("\r\n") + guardado, guardado}));
}

// The count finds a key without regard to letter case or trailing blanks; a leading blank
// is stored by the insert but not searched, so each message inserts again.
TEST_P(RegistroErrores, UserMatchesIgnoringCaseAndTrailingBlanks) {
    struct Case {
        const char* primero;
        const char* despues;
        int filas;
    };
    for (const Case& c : {Case{"ADMIN", "admin ", 1}, Case{" admin", " admin", 3}}) {
        SCOPED_TRACE(c.despues);
        check->ExecSQL(QStringLiteral("DELETE FROM GN_DLOGE"));
        lib->gStCodUsua = QString::fromLatin1(c.primero);
        iniciar();
        lib->GrabarLogQ2(QStringLiteral("primero"));
        lib->gStCodUsua = QString::fromLatin1(c.despues);
        lib->GrabarLogQ2(QStringLiteral("dos"));
        lib->GrabarLogQ2(QStringLiteral("tres"));
        EXPECT_EQ(textosLog().size(), c.filas);
    }
}

TEST_P(RegistroErrores, StartLooksTheProgramUpAndKeepsAHeldUser) {
    struct Case {
        const char* programa;
        const char* encontrado;
    };
    for (const Case& c : {Case{"qnmplimo", "QNmPlimo"}, Case{"NOMINA", "NOMINA"}, Case{"QNoHay", ""},
                         Case{"  ", ""}}) {   // blank: the executable's name, which GN_PROGR lacks
        lib->InicLog(QString::fromLatin1(c.programa), 3, 9, db.get(), QStringLiteral("OTRO"), 0, QString(), 4);
        EXPECT_EQ(lib->gStCodProg, QString::fromLatin1(c.encontrado)) << c.programa;
    }
    lib->gStCodUsua = QStringLiteral("JPEREZ");
    iniciar();
    EXPECT_EQ(lib->gStCodUsua, QStringLiteral("JPEREZ"));
    EXPECT_EQ(lib->gSmCodigoEmpresa, 1);
    EXPECT_EQ(lib->gInRmtLogP, 77);
    EXPECT_FALSE(lib->gBoIndErro);
    EXPECT_EQ(lib->QryGnDlogeCount->Connection, db.get());
}

// Batches of 50: 49 messages stay pending, the 50th sends all; every message is a row.
TEST_P(RegistroErrores, CachedModeSendsInBatchesOfFifty) {
    lib->InicLogCache(QStringLiteral("QNmPlimo"), 1, 77, db.get(), QStringLiteral("ADMIN"), 0, QString(), 0);
    for (int i = 1; i <= 49; ++i) lib->GrabarLog(rt::Variant(int32_t(i)), QStringLiteral("m"));
    EXPECT_EQ(lib->PendientesLogCache(), 49);
    EXPECT_TRUE(textosLog().isEmpty());
    lib->GrabarLogQ2(QString(1500, QLatin1Char('q')));
    EXPECT_EQ(lib->PendientesLogCache(), 0);
    const QStringList filas = textosLog();
    ASSERT_EQ(filas.size(), 50);
    EXPECT_EQ(filas[0], QStringLiteral("<b>1:</b>  m"));
    EXPECT_EQ(filas[49].size(), 1500);
    lib->GrabarLog(rt::Variant(int32_t(51)), QString(1500, QLatin1Char('c')));
    lib->AplicarLogCache();
    EXPECT_EQ(textosLog().last().size(), 1024);
}

// Rows that cannot be sent stay pending and go with the next send; nothing is raised.
TEST_P(RegistroErrores, CachedRowsThatFailStayPending) {
    lib->InicLogCache(QStringLiteral("QNmPlimo"), 1, 77, db.get(), QStringLiteral("ADMIN"), 0, QString(), 0);
    for (int i = 0; i < 3; ++i) lib->GrabarLogQ2(QStringLiteral("p%1").arg(i));
    check->ExecSQL(QStringLiteral("ALTER TABLE GN_DLOGE RENAME TO GN_DLOGX"));
    EXPECT_NO_THROW(lib->AplicarLogCache());
    EXPECT_EQ(lib->PendientesLogCache(), 3);
    check->ExecSQL(QStringLiteral("ALTER TABLE GN_DLOGX RENAME TO GN_DLOGE"));
    db->Close();   // the renamed table is found again by a new session
    lib->AplicarLogCache();
    EXPECT_EQ(textosLog(), (QStringList{QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2")}));

    // One row the database refuses: the others of the batch are written, it stays pending.
    struct Rechazo {
        const char* crear;
        const char* quitar;
    };
    const Rechazo rechazo = qvtest::perEngine<Rechazo>(
        engine(), {{"SQLite",
                    {"CREATE TRIGGER rechazo BEFORE INSERT ON GN_DLOGE WHEN NEW.TXT_ERRO = 'falla' "
                     "BEGIN SELECT RAISE(ABORT, 'rechazada'); END",
                     "DROP TRIGGER rechazo"}},
                   {"PG",
                    {"CREATE FUNCTION rechazar() RETURNS trigger AS $$ BEGIN IF NEW.TXT_ERRO = 'falla' THEN RAISE EXCEPTION "
                     "'rechazada'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; CREATE TRIGGER rechazo BEFORE INSERT ON GN_DLOGE "
                     "FOR EACH ROW EXECUTE FUNCTION rechazar()",
                     "DROP TRIGGER rechazo ON GN_DLOGE"}}});
    ASSERT_NE(rechazo.crear, nullptr);
    check->ExecSQL(QString::fromLatin1(rechazo.crear));
    db->Close();
    for (const char* m : {"a", "falla", "b"}) lib->GrabarLogQ2(QString::fromLatin1(m));
    lib->AplicarLogCache();
    EXPECT_EQ(lib->PendientesLogCache(), 1);
    EXPECT_EQ(textosLog().mid(3), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    check->ExecSQL(QString::fromLatin1(rechazo.quitar));
    db->Close();
    lib->AplicarLogCache();
    EXPECT_EQ(lib->PendientesLogCache(), 0);
    EXPECT_EQ(textosLog().mid(3), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("falla")}));
}

// Freeing the module sends what is pending while the connection is open; without a
// connection the loss is reported on standard error.
TEST_P(RegistroErrores, FreeingTheModuleSendsPendingRows) {
    lib->InicLogCache(QStringLiteral("QNmPlimo"), 1, 77, db.get(), QStringLiteral("ADMIN"), 0, QString(), 0);
    lib->GrabarLogQ2(QStringLiteral("pendiente"));
    lib.reset();
    EXPECT_EQ(textosLog(), QStringList{QStringLiteral("pendiente")});

    lib = std::make_unique<TDtmGnLibre>(nullptr);
    lib->InicLogCache(QStringLiteral("QNmPlimo"), 1, 77, db.get(), QStringLiteral("ADMIN"), 0, QString(), 0);
    lib->GrabarLogQ2(QStringLiteral("perdida"));
    db.reset();
    testing::internal::CaptureStderr();
    lib.reset();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("1 of 1 pending error-log rows could not be written"),
              std::string::npos);
}

// A write that fails carries "Error GrabarLog: " and the database's reason; rows already
// written stay.
TEST_P(RegistroErrores, DirectWriteFailureIsWrappedAndLosesNothing) {
    iniciar();
    lib->GrabarLogQ2(QStringLiteral("antes"));
    // How the write is made to fail: the session ended under it, or the database locked by
    // another; and the reason the message then gives, where it names one.
    struct Falla {
        std::function<void()> provocar;
        const char* motivo;
        std::function<void()> deshacer;
    };
    const Falla falla = qvtest::perEngine<Falla>(
        engine(), {{"SQLite",
                    {[&] {
                         db->SetParamValue(QStringLiteral("BusyTimeout"), QStringLiteral("50"));
                         db->Close();
                         check->ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
                         check->ExecSQL(QStringLiteral("UPDATE GN_DLOGE SET ACT_ESTA = 'A'"));
                     },
                     "locked", [&] { check->ExecSQL(QStringLiteral("ROLLBACK")); }}},
                   {"PG",
                    {[&] {
                         data::SQuery q;
                         q.Connection = db.get();
                         q.SQL = {QStringLiteral("SELECT CAST(pg_backend_pid() AS TEXT) AS P")};
                         q.Open();
                         const QString dbPid = q.Fields(0)->AsString();
                         q.Close();
                         check->ExecSQL(QStringLiteral("SELECT pg_terminate_backend(") + dbPid + QStringLiteral(")"));
                     },
                     nullptr, nullptr}}});
    ASSERT_TRUE(falla.provocar);
    falla.provocar();
    try {
        lib->GrabarLog(rt::Variant(int32_t(2)), QStringLiteral("despues"));
        FAIL() << "no error";
    } catch (const rt::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error GrabarLog: "))) << e.Message().toStdString();
        if (falla.motivo) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(falla.motivo))) << e.Message().toStdString();
        }
    }
    if (falla.deshacer) falla.deshacer();
    EXPECT_EQ(textosLog(), QStringList{QStringLiteral("antes")});
}

TEST_P(RegistroErrores, TitleGoesToTheCallersErrorFile) {
    EXPECT_THROW(lib->GrabarTitulo(QStringLiteral("sin abrir")), rt::EInOutError);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("errores.txt"));
    lib->gTxArcErro.AssignFile(ruta);
    lib->gTxArcErro.Rewrite();
    lib->GrabarTitulo(QStringLiteral("Titulo"));
    lib->gTxArcErro.CloseFile();
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Titulo \r\n"));
    rt::TDateTime fin = 0;
    lib->CerrarLog(0, fin);
    EXPECT_GT(fin, 40000.0);
}

// Removals run through the application server: the log's detail and header with trimmed,
// upper-cased user and program; the process record with the values as given.
TEST_P(RegistroErrores, RemovalsThroughTheApplicationServer) {
    for (const char* sql : {"INSERT INTO GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD, TXT_ERRO) "
                            "VALUES (1, 77, 'ADMIN', 'QNMPLIMO', 0, 'x')",
                            "INSERT INTO GN_LOGPR VALUES (1, 77, 'ADMIN', 'QNMPLIMO')",
                            "INSERT INTO GN_RGPRO VALUES (1, 5, 'ADMIN', 'QNMPLIMO')",
                            "INSERT INTO GN_RGPRO VALUES (1, 6, 'ADMIN', 'QNMPLIMO')"})
        check->ExecSQL(QString::fromLatin1(sql));
    lib->LimpiarLogErrores(conn.get(), 1, 77, QStringLiteral(" admin "), QStringLiteral("qnmplimo "));
    EXPECT_TRUE(textosLog().isEmpty());
    EXPECT_TRUE(columna(QStringLiteral("SELECT COD_USUA FROM GN_LOGPR")).isEmpty());
    lib->LimpiarRegistroProc(conn.get(), 1, 5, QStringLiteral(" admin"), QStringLiteral("QNMPLIMO"));
    lib->LimpiarRegistroProc(conn.get(), 1, 6, QStringLiteral("admin"), QStringLiteral("qnmplimo"));
    EXPECT_EQ(columna(QStringLiteral("SELECT CAST(RMT_IPRO AS TEXT) FROM GN_RGPRO")), QStringList{QStringLiteral("5")});

    // A failed detail removal raises its message and leaves the header alone.
    check->ExecSQL(QStringLiteral("INSERT INTO GN_LOGPR VALUES (1, 78, 'ADMIN', 'QNMPLIMO')"));
    check->ExecSQL(QStringLiteral("ALTER TABLE GN_DLOGE RENAME TO GN_DLOGX"));
    try {
        lib->LimpiarLogErrores(conn.get(), 1, 78, QStringLiteral("ADMIN"), QStringLiteral("QNMPLIMO"));
        FAIL() << "no error";
    } catch (const rt::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al Borrar el Detalle del Log de Errores: ")))
            << e.Message().toStdString();
        EXPECT_GT(e.Message().size(), 50);
    }
    EXPECT_EQ(columna(QStringLiteral("SELECT CAST(RMT_LOGP AS TEXT) FROM GN_LOGPR")), QStringList{QStringLiteral("78")});
    check->ExecSQL(QStringLiteral("ALTER TABLE GN_RGPRO RENAME TO GN_RGPRX"));
    try {
        lib->LimpiarRegistroProc(conn.get(), 1, 5, QStringLiteral("ADMIN"), QStringLiteral("QNMPLIMO"));
        FAIL() << "no error";
    } catch (const rt::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al Borrar el Registro del Proceso: "))) << e.Message().toStdString();
    }
}

QV_SERVER_TEST_SUITE(RegistroErrores);

} // namespace
