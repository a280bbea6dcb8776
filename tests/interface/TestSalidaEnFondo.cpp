// The export's background output after its file stops growing part way: the walk's
// thread hears of the failure, and the object it used stays safe to call.

#include "interface/ArchivoSalida.h"
#include "interface/CorridaSalida.h"
#include "interface/FormatoSalida.h"
#include "interface/SalidaEnFondo.h"

#include "runtime/Exceptions.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Writes past `bytes` fail with "File too large" while it lives (SIGXFSZ ignored).
class LimiteDeArchivo {
public:
    explicit LimiteDeArchivo(rlim_t bytes) {
        struct sigaction ignorar = {};
        ignorar.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignorar, &mSenal);
        ::getrlimit(RLIMIT_FSIZE, &mAntes);
        rlimit l = mAntes;
        l.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~LimiteDeArchivo() {
        ::setrlimit(RLIMIT_FSIZE, &mAntes);
        ::sigaction(SIGXFSZ, &mSenal, nullptr);
    }

private:
    rlimit mAntes = {};
    struct sigaction mSenal = {};
};

QString fallo(const std::function<void()>& paso) {
    try {
        paso();
    } catch (const rt::EInOutError& e) {
        return e.Message();
    }
    return QString();
}

TEST(SalidaEnFondo, AFailedHandOverLeavesItSpentAndEveryCallRaisesThatFailure) {
    QTemporaryDir dir;
    const QString ruta = dir.path() + QStringLiteral("/ArchivoPlano_QNmPlimo_31102020.txt");
    const rt::RunRequest solicitud;
    rt::RunResult resultado;
    nmplimo::CorridaSalida corrida(QStringLiteral("Generar Archivo Plano"), nmplimo::manifiestoDe(ruta), solicitud, resultado);
    QString primero;
    {
        const LimiteDeArchivo limite(100 * 1024);
        nmplimo::ArchivoSalida salida(ruta, corrida);
        nmplimo::SalidaEnFondo fondo(salida, *nmplimo::formatoDeTipo(0));
        // Several full batches of long records: far more than the limit lets through.
        primero = fallo([&] {
            for (int i = 0; i < 4096; ++i) {
                for (QString& campo : fondo.registro().Campos) campo = QString(200, QLatin1Char('x'));
                fondo.confirmar();
            }
            fondo.terminar();
        });
        ASSERT_TRUE(primero.startsWith(QStringLiteral("No se puede escribir el archivo \"%1\"").arg(ruta))) << primero.toStdString();
        EXPECT_TRUE(primero.contains(QStringLiteral("el archivo supera el tamaño que el disco admite"))) << primero.toStdString();

        // A caller that goes on gets the same failure from every call, never a crash.
        EXPECT_EQ(fallo([&] { fondo.registro(); }), primero);
        EXPECT_EQ(fallo([&] { fondo.confirmar(); }), primero);
        EXPECT_EQ(fallo([&] { fondo.terminar(); }), primero);
        EXPECT_FALSE(fallo([&] { salida.commit(); }).isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
