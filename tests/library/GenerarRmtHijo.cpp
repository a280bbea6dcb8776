// Draws numbers with GenerarRMT in a process of its own, for the contention tests and the
// benchmark: qv_generar_rmt DRIVER DATABASE COMPANY TABLE COLUMN COUNT prints one number
// a line; exit status 1 with the error on standard error when a draw fails.
#include "library/UGnLibre.h"

#include "runtime/Exceptions.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: qv_generar_rmt DRIVER DATABASE COMPANY TABLE COLUMN COUNT\n");
        return 2;
    }
    TDtmGnLibre lib(nullptr);
    lib.DBGnLibre->SetParamValue(QStringLiteral("DriverID"), QString::fromLocal8Bit(argv[1]));
    lib.DBGnLibre->SetParamValue(QStringLiteral("Database"), QString::fromLocal8Bit(argv[2]));
    lib.DBGnLibre->SetParamValue(QStringLiteral("BusyTimeout"), QStringLiteral("60000"));
    const rt::Variant datos = rt::Variant::Array({rt::Variant(int32_t(std::atoi(argv[3]))),
                                                  rt::Variant(QString::fromLocal8Bit(argv[4])),
                                                  rt::Variant(QString::fromLocal8Bit(argv[5]))});
    const int cuantos = std::atoi(argv[6]);
    try {
        for (int i = 0; i < cuantos; ++i) std::printf("%d\n", lib.GenerarRMT(datos));
    } catch (const rt::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
