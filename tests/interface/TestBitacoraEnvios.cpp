#include "interface/BitacoraEnvios.h"

#include "testmain/TestSupport.h"

#include "runtime/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using nmplimo::BitacoraEnvios;

namespace {

BitacoraEnvios::Entrada entrada(const char* sha, const char* fase, int codigo = 0, const char* direccion = "http://a/employees") {
    BitacoraEnvios::Entrada e;
    e.hora = QStringLiteral("2020-11-01T08:00:00.000-05:00");
    e.empresa = 1;
    e.usuario = QStringLiteral("OPERADOR");
    e.direccion = QString::fromLatin1(direccion);
    e.archivo = QStringLiteral("/datos/Peña.json");
    e.bytes = 12;
    e.sha256 = QString::fromLatin1(sha);
    e.clave = QString::fromLatin1(sha);
    e.fase = QString::fromLatin1(fase);
    e.codigo = codigo;
    if (codigo) e.estado = QStringLiteral("HTTP/1.1 %1 X").arg(codigo);
    return e;
}

class BitacoraTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ruta = dir.filePath(QStringLiteral("BitacoraEnvios.jsonl"));
};

} // namespace

TEST_F(BitacoraTest, AMissingJournalStartsEmptyAndOnlyAWriterCreatesIt) {
    {
        BitacoraEnvios lector(ruta, false);
        EXPECT_TRUE(lector.entradas().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(ruta)) << "reading (a dry run) must not create the journal";
    {
        BitacoraEnvios b(ruta, true);
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(ruta).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the journal holds addresses: its owner's only";
        b.agregar(entrada("aa", "envio"));
        b.agregar(entrada("aa", "respuesta", 201));
        b.agregar(entrada("bb", "envio"));
        b.agregar(entrada("bb", "respuesta", 500));      // refused by the service
        b.agregar(entrada("aa", "respuesta", 200, "http://otro/employees"));
    }
    const BitacoraEnvios b(ruta, false);
    EXPECT_EQ(b.entradas().size(), 5);
    EXPECT_EQ(b.entradas()[0].archivo, QStringLiteral("/datos/Peña.json"));
    EXPECT_EQ(b.aceptados(QStringLiteral("aa"), QStringLiteral("http://a/employees")).cantidad, 1);
    EXPECT_EQ(b.aceptados(QStringLiteral("bb"), QStringLiteral("http://a/employees")).cantidad, 0);
    EXPECT_EQ(qvtest::readFile(ruta).count('\n'), 5);
}

// A crash while a line was written leaves its start behind: it does not count, the lines
// before it do, and the next line starts on a line of its own.
TEST_F(BitacoraTest, ABrokenTailIsIgnoredAndCutBeforeTheNextLine) {
    {
        BitacoraEnvios b(ruta, true);
        b.agregar(entrada("aa", "envio"));
        b.agregar(entrada("aa", "respuesta", 200));
    }
    const QByteArray completas = qvtest::readFile(ruta);
    qvtest::writeFile(ruta, completas + "no es json\n" + "{\"hora\":\"2020-11-01T09:0");
    {
        const BitacoraEnvios lector(ruta, false);
        EXPECT_EQ(lector.entradas().size(), 2);
        EXPECT_EQ(lector.colaRota(), 24);
        EXPECT_EQ(lector.lineasIlegibles(), 1);
    }
    EXPECT_TRUE(qvtest::readFile(ruta).endsWith("09:0")) << "a reader changes nothing";
    {
        BitacoraEnvios b(ruta, true);
        EXPECT_EQ(b.aceptados(QStringLiteral("aa"), QStringLiteral("http://a/employees")).cantidad, 1);
        b.agregar(entrada("cc", "envio"));
    }
    const BitacoraEnvios b(ruta, false);
    EXPECT_EQ(b.colaRota(), 0);
    EXPECT_EQ(b.entradas().size(), 3);
    EXPECT_EQ(b.entradas().last().sha256, QStringLiteral("cc"));
}

TEST_F(BitacoraTest, AJournalThatCannotBeWrittenIsAClearError) {
    qvtest::writeFile(dir.filePath(QStringLiteral("archivo")), "x");
    QDir().mkpath(dir.filePath(QStringLiteral("carpeta.jsonl")));
    ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.jsonl"))).constData(), 0644);
    // A link would have another file's last line cut and lines appended to it.
    const QByteArray ajeno = "{\"de\":\"otro\"}\nsin salto";
    qvtest::writeFile(dir.filePath(QStringLiteral("ajeno")), ajeno);
    QFile::link(dir.filePath(QStringLiteral("ajeno")), dir.filePath(QStringLiteral("enlace.jsonl")));
    QFile::link(dir.filePath(QStringLiteral("no-existe")), dir.filePath(QStringLiteral("colgante.jsonl")));
    const struct { const char* name; bool escribir; const char* reason; } cases[] = {
        {"archivo/BitacoraEnvios.jsonl", true, "Not a directory"},
        {"falta/BitacoraEnvios.jsonl", true, "No such file or directory"},
        {"carpeta.jsonl", true, "Is a directory"},
        {"fifo.jsonl", true, "no es un archivo regular"},
        // a dry run only reads: a FIFO must not hold it up waiting for a writer
        {"fifo.jsonl", false, "no es un archivo regular"},
        {"enlace.jsonl", true, "es un enlace simbólico"},
        {"enlace.jsonl", false, "es un enlace simbólico"},
        {"colgante.jsonl", true, "es un enlace simbólico"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.escribir ? " written" : " read"));
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        auto abrir = std::async(std::launch::async, [&]() -> QString {
            try {
                BitacoraEnvios b(path, c.escribir);
                return QStringLiteral("opened");
            } catch (const rt::EInOutError& e) {
                return e.Message();
            }
        });
        ASSERT_EQ(abrir.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the open hangs";
        EXPECT_EQ(abrir.get(), QStringLiteral("No se puede %1 la bitácora de envíos \"%2\": %3")
                                   .arg(c.escribir ? QStringLiteral("escribir") : QStringLiteral("leer"), path, QString::fromUtf8(c.reason)));
    }
    EXPECT_EQ(qvtest::readFile(dir.filePath(QStringLiteral("ajeno"))), ajeno);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no-existe"))));
}

// The last line of a journal whose line feed went missing (written by hand, copied, or cut
// by a tool) is a whole post: it counts, and the next line starts on a line of its own.
TEST_F(BitacoraTest, AWholeLastLineWithoutItsLineFeedCounts) {
    {
        BitacoraEnvios b(ruta, true);
        b.agregar(entrada("aa", "envio"));
        b.agregar(entrada("aa", "respuesta", 200));
    }
    QByteArray bytes = qvtest::readFile(ruta);
    bytes.chop(1);
    qvtest::writeFile(ruta, bytes);
    {
        const BitacoraEnvios lector(ruta, false);
        EXPECT_EQ(lector.colaRota(), 0);
        EXPECT_EQ(lector.aceptados(QStringLiteral("aa"), QStringLiteral("http://a/employees")).cantidad, 1);
    }
    EXPECT_EQ(qvtest::readFile(ruta), bytes) << "a reader changes nothing";
    {
        BitacoraEnvios b(ruta, true);
        EXPECT_EQ(b.colaRota(), 0);
        EXPECT_EQ(b.aceptados(QStringLiteral("aa"), QStringLiteral("http://a/employees")).cantidad, 1);
        b.agregar(entrada("bb", "envio"));
    }
    const BitacoraEnvios b(ruta, false);
    EXPECT_EQ(b.entradas().size(), 3);
    EXPECT_EQ(b.lineasIlegibles(), 0);
    EXPECT_TRUE(qvtest::readFile(ruta).startsWith(bytes + "\n{"));
}

// Lines no run of ours writes are skipped without being held or built: one longer than any
// entry, one nested far deeper; the entries around them still count.
TEST_F(BitacoraTest, HostileLinesAreSkipped) {
    {
        BitacoraEnvios b(ruta, true);
        b.agregar(entrada("aa", "respuesta", 200));
    }
    const QByteArray larga = "{\"sha256\":\"aa\",\"x\":\"" + QByteArray(5 << 20, 'x') + "\"}\n";
    const QByteArray honda = QByteArray(200000, '[') + QByteArray(200000, ']') + "\n";
    qvtest::writeFile(ruta, qvtest::readFile(ruta) + larga + honda);
    {
        BitacoraEnvios b(ruta, true);
        b.agregar(entrada("aa", "respuesta", 201));
    }
    const BitacoraEnvios b(ruta, false);
    EXPECT_EQ(b.lineasIlegibles(), 2);
    const BitacoraEnvios::Aceptados a = b.aceptados(QStringLiteral("aa"), QStringLiteral("http://a/employees"));
    EXPECT_EQ(a.cantidad, 2);
    EXPECT_EQ(a.ultimo.codigo, 201);
}

// A run that hangs while it holds the journal stops the next one after the bound, with the
// journal named, instead of for ever; readers (dry runs) included.
TEST_F(BitacoraTest, AHeldLockIsWaitedForOnlyUpToTheBound) {
    { BitacoraEnvios b(ruta, true); }
    const int otro = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(otro, 0);
    ASSERT_EQ(::flock(otro, LOCK_EX), 0);
    qputenv("QUORVAT_ESPERA_BITACORA", "0.2");
    EXPECT_EQ(BitacoraEnvios::esperaMaxima(), 200);
    for (const bool escribir : {true, false}) {
        SCOPED_TRACE(escribir ? "written" : "read");
        QElapsedTimer reloj;
        reloj.start();
        try {
            BitacoraEnvios b(ruta, escribir);
            ADD_FAILURE() << "opened";
        } catch (const rt::EInOutError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No se puede %1 la bitácora de envíos \"%2\": otro proceso la tiene en uso desde hace más de 0.2 s")
                                       .arg(escribir ? QStringLiteral("escribir") : QStringLiteral("leer"), ruta));
        }
        EXPECT_GE(reloj.elapsed(), 150);
    }
    // Let go within the bound, and the waiting run goes on.
    qputenv("QUORVAT_ESPERA_BITACORA", "20");
    auto suelta = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(otro);
    });
    EXPECT_NO_THROW(BitacoraEnvios(ruta, true));
    suelta.get();
    for (const char* valor : {"", "x", "-1"}) {
        qputenv("QUORVAT_ESPERA_BITACORA", valor);
        EXPECT_EQ(BitacoraEnvios::esperaMaxima(), 30000) << valor;
    }
    qunsetenv("QUORVAT_ESPERA_BITACORA");
}

// A password in the service's address never reaches the journal, and changing it does not
// make the same service a new one (which would let a file be posted twice unasked).
TEST_F(BitacoraTest, AddressesAreWrittenAndComparedWithoutUserInformation) {
    const struct { const char* in; const char* out; } direcciones[] = {
        {"http://usuario:secreto@host:8080/api/employees", "http://host:8080/api/employees"},
        {"https://usuario@host/employees", "https://host/employees"},
        {"http://u:p@ss@host/x?y=@z#@", "http://host/x?y=@z#@"},
        {"usuario:secreto@host/employees", "host/employees"},
        {"http://host/api@v2/employees", "http://host/api@v2/employees"},
        {"http://host/employees", "http://host/employees"},
        {"", ""},
    };
    for (const auto& d : direcciones)
        EXPECT_EQ(BitacoraEnvios::direccionSinCredenciales(QString::fromLatin1(d.in)), QString::fromLatin1(d.out)) << d.in;

    {
        BitacoraEnvios b(ruta, true);
        b.agregar(entrada("aa", "respuesta", 200, "http://usuario:secreto@a/employees"));
    }
    // as an older journal kept it
    qvtest::writeFile(ruta, qvtest::readFile(ruta) +
                                "{\"sha256\":\"bb\",\"fase\":\"respuesta\",\"codigo\":200,\"direccion\":\"http://u:viejo@a/employees\"}\n");
    EXPECT_FALSE(qvtest::readFile(ruta).contains("secreto"));
    const BitacoraEnvios b(ruta, false);
    EXPECT_EQ(b.entradas().value(0).direccion, QStringLiteral("http://a/employees"));
    for (const char* sha : {"aa", "bb"}) {
        EXPECT_EQ(b.aceptados(QString::fromLatin1(sha), QStringLiteral("http://usuario:nuevo@a/employees")).cantidad, 1) << sha;
        EXPECT_EQ(b.aceptados(QString::fromLatin1(sha), QStringLiteral("http://a/employees")).cantidad, 1) << sha;
    }
}

// A full disk stops the line part-way: the journal is left as it was, whole lines only.
TEST_F(BitacoraTest, AFullDiskLeavesNoHalfLine) {
    {
        BitacoraEnvios b(ruta, true);
        b.agregar(entrada("aa", "envio"));
    }
    const QByteArray antes = qvtest::readFile(ruta);

    BitacoraEnvios b(ruta, true);
    struct Limite {
        rlimit old{};
        void (*oldHandler)(int);
        explicit Limite(rlim_t bytes) {
            getrlimit(RLIMIT_FSIZE, &old);
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim = old;
            lim.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        ~Limite() {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
    };
    {
        const Limite lleno(rlim_t(antes.size() + 40));  // room for part of a line only
        try {
            b.agregar(entrada("bb", "respuesta", 200));
            ADD_FAILURE() << "written";
        } catch (const rt::EInOutError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se puede escribir la bitácora de envíos"))) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(qvtest::readFile(ruta), antes);
}
