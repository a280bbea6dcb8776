#include "interface/BitacoraEnvios.h"

#include "testmain/TestSupport.h"

#include "runtime/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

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
        b.agregar(entrada("aa", "envio"));
        b.agregar(entrada("aa", "respuesta", 201));
        b.agregar(entrada("bb", "envio"));
        b.agregar(entrada("bb", "respuesta", 500));      // refused by the service
        b.agregar(entrada("aa", "respuesta", 200, "http://otro/employees"));
    }
    const BitacoraEnvios b(ruta, false);
    EXPECT_EQ(b.entradas().size(), 5);
    EXPECT_EQ(b.entradas()[0].archivo, QStringLiteral("/datos/Peña.json"));
    EXPECT_EQ(b.aceptados(QStringLiteral("aa"), QStringLiteral("http://a/employees")).size(), 1);
    EXPECT_TRUE(b.aceptados(QStringLiteral("bb"), QStringLiteral("http://a/employees")).isEmpty());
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
        EXPECT_EQ(b.aceptados(QStringLiteral("aa"), QStringLiteral("http://a/employees")).size(), 1);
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
    const struct { const char* name; const char* reason; } cases[] = {
        {"archivo/BitacoraEnvios.jsonl", "Not a directory"},
        {"falta/BitacoraEnvios.jsonl", "No such file or directory"},
        {"carpeta.jsonl", "Is a directory"},
        {"fifo.jsonl", "no es un archivo regular"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        try {
            BitacoraEnvios b(path, true);
            ADD_FAILURE() << "opened";
        } catch (const rt::EInOutError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No se puede escribir la bitácora de envíos \"%1\": %2").arg(path, QLatin1String(c.reason)));
        }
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
