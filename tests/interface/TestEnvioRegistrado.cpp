// Posting a JSON file through the record of posts: a repeat is asked about, and answered
// here by the dialog recorder as the operator would answer the window's question.
#include "ModuloPrueba.h"

#include "LoopbackServers.h"

#include "interface/BitacoraEnvios.h"
#include "runtime/RunState.h"

#include <QCryptographicHash>
#include <QDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using qvtest::LoopbackHttpServer;

const QString kOk = QStringLiteral("Proceso terminado satisfactoriamente");
const QString kConErrores = QStringLiteral("Proceso terminado con errores");
const QByteArray kDoc = "[{\r\n\"CAMPO1\":\"31.10.2020\"\r\n}]\r\n";

std::string sha(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toStdString(); }

class EnvioRegistradoTest : public qvtest::ModuloInterfazTest {
protected:
    void SetUp() override {
        montar(copiaDemo());
        archivo = dir.filePath(QStringLiteral("enviar.json"));
        qvtest::writeFile(archivo, kDoc);
        http.Post(".*", [this](const httplib::Request&, httplib::Response& res) { res.status = status.load(); });
        http.start();
        direccion(QString::fromStdString(http.url("/api")));
    }
    void TearDown() override {
        rt::setDryRun(false);
        desmontar();
    }

    // One run of process type 2 as the accept button starts it; its messages and errors.
    void enviar() {
        dialogs->messages.clear();
        module->GenerarJson(2, archivo);
    }
    std::vector<std::string> claves() {
        std::vector<std::string> r;
        for (const auto& s : http.seen()) r.push_back(s.value("Idempotency-Key"));
        return r;
    }

    QString archivo;
    std::atomic<int> status{200};
    LoopbackHttpServer http;
};

TEST_F(EnvioRegistradoTest, ARepeatIsAskedAboutAndNoPostsNothing) {
    enviar();
    EXPECT_EQ(dialogs->messages, QStringList{kOk});
    EXPECT_TRUE(dialogs->questions.isEmpty());
    ASSERT_EQ(http.seen().size(), 1u);

    // Not answered (the recorder's default, like the window's): No.
    enviar();
    EXPECT_EQ(http.seen().size(), 1u);
    ASSERT_EQ(dialogs->questions.size(), 1);
    const QString url = QString::fromStdString(http.url("/api")) + QStringLiteral("/employees");
    EXPECT_TRUE(dialogs->questions[0].startsWith(QStringLiteral("El archivo \"%1\" ya fue enviado a %2 el ").arg(archivo, url)))
        << dialogs->questions[0].toStdString();
    EXPECT_TRUE(dialogs->questions[0].endsWith(QStringLiteral("(respuesta HTTP/1.1 200 OK). ¿Desea enviarlo de nuevo?")))
        << dialogs->questions[0].toStdString();
    EXPECT_EQ(errores(), QStringList{QStringLiteral("El archivo \"%1\" ya fue enviado a %2; no se envió de nuevo").arg(archivo, url)});
    EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
    EXPECT_TRUE(form->errores);

    // The same document under another name is the same posting.
    const QString copia = dir.filePath(QStringLiteral("copia.json"));
    qvtest::writeFile(copia, kDoc);
    module->GenerarJson(2, copia);
    EXPECT_EQ(http.seen().size(), 1u);
    EXPECT_EQ(dialogs->questions.size(), 2);
}

TEST_F(EnvioRegistradoTest, EachConfirmedRepeatGoesOutWithAFreshKey) {
    enviar();
    dialogs->confirmAnswers = {true, true};
    enviar();
    EXPECT_EQ(dialogs->messages, QStringList{kOk});
    enviar();
    const std::string first = sha(kDoc);
    EXPECT_EQ(claves(), (std::vector<std::string>{first, sha(QByteArray::fromStdString(first) + ":1"),
                                                  sha(QByteArray::fromStdString(first) + ":2")}));
    EXPECT_EQ(dialogs->questions.size(), 2);

    // Another address has had none of them.
    LoopbackHttpServer otro;
    otro.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    otro.start();
    direccion(QString::fromStdString(otro.url("")));
    enviar();
    EXPECT_EQ(dialogs->questions.size(), 2);
    ASSERT_EQ(otro.seen().size(), 1u);
    EXPECT_EQ(otro.seen()[0].value("Idempotency-Key"), first);
}

// A post the service did not accept was not posted: trying again asks nothing and keeps
// the key, so a service that did take the first one can drop the second.
TEST_F(EnvioRegistradoTest, ARetryAfterAFailureKeepsItsKeyAndAsksNothing) {
    status = 503;
    enviar();
    EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
    status = 200;
    enviar();
    EXPECT_EQ(dialogs->messages, QStringList{kOk});
    EXPECT_TRUE(dialogs->questions.isEmpty());
    EXPECT_EQ(claves(), (std::vector<std::string>{sha(kDoc), sha(kDoc)}));

    const nmplimo::BitacoraEnvios b(nmplimo::BitacoraEnvios::rutaPredeterminada(), false);
    QStringList fases;
    for (const auto& e : b.entradas()) fases << e.fase + QLatin1Char(' ') + QString::number(e.codigo);
    EXPECT_EQ(fases, (QStringList{"envio 0", "respuesta 503", "envio 0", "respuesta 200"}));
    EXPECT_EQ(b.entradas()[3].estado, QStringLiteral("HTTP/1.1 200 OK"));
    EXPECT_EQ(b.entradas()[3].usuario, lib->gStCodUsua);
    EXPECT_EQ(b.entradas()[3].bytes, kDoc.size());
    EXPECT_EQ(b.entradas()[3].archivo, archivo);
    EXPECT_TRUE(b.entradas()[1].error.contains(QStringLiteral("503"))) << b.entradas()[1].error.toStdString();
}

// A crash while a post was recorded left half a line: the operator hears of it, and the
// post goes out (no accepted post of the file is on record).
TEST_F(EnvioRegistradoTest, AHalfLineLeftByACrashIsToldAndIgnored) {
    const QString ruta = nmplimo::BitacoraEnvios::rutaPredeterminada();
    qvtest::writeFile(ruta, "{\"hora\":\"2020-11-01T09:0");
    enviar();
    EXPECT_EQ(dialogs->messages,
              (QStringList{QStringLiteral("La bitácora de envíos \"%1\" terminaba en una línea incompleta (24 bytes), que no se tuvo en cuenta").arg(ruta),
                           kOk}));
    EXPECT_EQ(http.seen().size(), 1u);
    EXPECT_EQ(nmplimo::BitacoraEnvios(ruta, false).entradas().size(), 2);
}

TEST_F(EnvioRegistradoTest, AJournalThatCannotBeWrittenStopsThePostBeforeItIsSent) {
    QDir().mkpath(nmplimo::BitacoraEnvios::rutaPredeterminada());  // a folder where the journal goes
    enviar();
    EXPECT_TRUE(http.seen().empty());
    ASSERT_EQ(errores().size(), 1);
    EXPECT_TRUE(errores()[0].startsWith(QStringLiteral("No se puede escribir la bitácora de envíos"))) << errores()[0].toStdString();
    EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
}

TEST_F(EnvioRegistradoTest, ADryRunPostsAndRecordsNothing) {
    rt::setDryRun(true);
    enviar();
    EXPECT_TRUE(http.seen().empty());
    EXPECT_FALSE(QFile::exists(nmplimo::BitacoraEnvios::rutaPredeterminada()));
    EXPECT_EQ(dialogs->messages, QStringList{kOk});
    const QString url = QString::fromStdString(http.url("/api")) + QStringLiteral("/employees");
    EXPECT_EQ(module->ultimoResultado().notes,
              QStringList{QStringLiteral("Ensayo: se enviaría \"%1\" (%2 bytes) a %3").arg(archivo).arg(kDoc.size()).arg(url)});
}

// A password in the service's address is sent (the service may want it) but neither shown
// nor kept; a new password is still the same service, so the file is not posted again
// unasked.
TEST_F(EnvioRegistradoTest, APasswordInTheAddressIsNeitherShownNorKept) {
    const QString base = QString::fromStdString(http.url("/api"));
    const auto con = [&](const char* credenciales) { return QString(base).replace(QStringLiteral("http://"), QLatin1String("http://") + QLatin1String(credenciales) + QLatin1Char('@')); };
    direccion(con("usuario:secreto"));
    enviar();
    ASSERT_EQ(http.seen().size(), 1u);
    EXPECT_EQ(dialogs->messages, QStringList{kOk});
    const QString ruta = nmplimo::BitacoraEnvios::rutaPredeterminada();
    EXPECT_FALSE(qvtest::readFile(ruta).contains("secreto"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(ruta).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    direccion(con("usuario:nueva"));
    enviar();
    EXPECT_EQ(http.seen().size(), 1u) << "posted again without the question";
    ASSERT_EQ(dialogs->questions.size(), 1);
    const QString url = base + QStringLiteral("/employees");
    EXPECT_TRUE(dialogs->questions[0].startsWith(QStringLiteral("El archivo \"%1\" ya fue enviado a %2 el ").arg(archivo, url)))
        << dialogs->questions[0].toStdString();
    EXPECT_EQ(errores(), QStringList{QStringLiteral("El archivo \"%1\" ya fue enviado a %2; no se envió de nuevo").arg(archivo, url)});

    rt::setDryRun(true);
    dialogs->confirmAnswers = {true};
    enviar();
    EXPECT_EQ(module->ultimoResultado().notes,
              QStringList{QStringLiteral("Ensayo: se enviaría \"%1\" (%2 bytes) a %3").arg(archivo).arg(kDoc.size()).arg(url)});
    EXPECT_FALSE(qvtest::readFile(ruta).contains("nueva"));
}

// A dry run only reads the journal: one that is a FIFO is refused at once, not waited on.
TEST_F(EnvioRegistradoTest, ADryRunRefusesAJournalThatIsAFifoWithoutWaiting) {
    const QString ruta = nmplimo::BitacoraEnvios::rutaPredeterminada();
    ASSERT_EQ(::mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
    rt::setDryRun(true);
    enviar();
    EXPECT_TRUE(http.seen().empty());
    EXPECT_EQ(errores(), QStringList{QStringLiteral("No se puede leer la bitácora de envíos \"%1\": no es un archivo regular").arg(ruta)});
    EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
}

} // namespace
