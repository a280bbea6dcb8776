#include "SecuenciaArchivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace GnLibre {

namespace {

// Whether any process has a descriptor open on the file (device and inode).
bool abiertoEnAlgunProceso(dev_t dispositivo, ino_t nodo) {
    DIR* procesos = opendir("/proc");
    if (!procesos) return false;
    bool encontrado = false;
    while (!encontrado) {
        const dirent* p = readdir(procesos);
        if (!p) break;
        if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
        const QByteArray carpeta = QByteArray("/proc/") + p->d_name + "/fd";
        DIR* descriptores = opendir(carpeta.constData());
        if (!descriptores) continue;   // gone, or not ours to look at
        while (const dirent* d = readdir(descriptores)) {
            if (d->d_name[0] == '.') continue;
            struct stat st{};
            if (fstatat(dirfd(descriptores), d->d_name, &st, 0) == 0 && st.st_dev == dispositivo && st.st_ino == nodo) {
                encontrado = true;
                break;
            }
        }
        closedir(descriptores);
    }
    closedir(procesos);
    return encontrado;
}

// A name is taken by whatever stands there, a symbolic link too, also one that leads
// nowhere: writing through it would put the file outside the folder asked for.
bool existe(const QString& ruta) {
    const QByteArray nombre = QFile::encodeName(ruta);
    struct stat st{};
    return !nombre.isEmpty() && lstat(nombre.constData(), &st) == 0;
}

} // namespace

bool ArchivoenUso(const QString& pStFileName) {
    const QByteArray ruta = QFile::encodeName(pStFileName);
    struct stat st{};
    if (ruta.isEmpty() || lstat(ruta.constData(), &st) != 0) return false;
    // A symbolic link is never free: what it leads to is not ours to open or lease.
    if (!S_ISREG(st.st_mode)) return true;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    // Non-blocking: a lease another process holds must not make this open wait. No
    // following a link put in its place since.
    const int fd = open(ruta.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    bool enUso = false;
    // Another program opening the file while the lease is held makes the kernel signal
    // the holder, SIGIO by default, which would end the process: SIGURG, ignored unless a
    // program asks for it, is the signal instead.
    fcntl(fd, F_SETSIG, SIGURG);
    if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (errno == EAGAIN || errno == EBUSY) {
        enUso = true;
    } else {
        // No lease to be had here (not the owner, a file system without leases): look
        // for another descriptor of the file; ours is closed first.
        close(fd);
        return abiertoEnAlgunProceso(st.st_dev, st.st_ino);
    }
    close(fd);
    return enUso;
}

QString GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist) {
    const qsizetype barra = pStFileName.lastIndexOf(QLatin1Char('/'));
    const QString carpeta = pStFileName.left(barra + 1);
    const QString nombre = pStFileName.mid(barra + 1);
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    const QString extension = punto >= 0 ? nombre.mid(punto) : QString();
    const QString base = punto >= 0 ? nombre.left(punto) : nombre;
    auto candidato = [&](int n) {
        return carpeta + base + QLatin1Char('_') + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + extension;
    };
    int n = 1;
    QString actual = candidato(n);
    while (existe(actual)) {
        if (pBoUseExist && !ArchivoenUso(actual)) return actual;
        actual = candidato(++n);
    }
    return actual;
}

void GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt, QString& pStArchivoError) {
    std::mt19937 azar(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() ^
                               std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> sorteo(0, 99);
    auto nombre = [&](int r) {
        return pStFileName + QStringLiteral("%1").arg(r, 3, 10, QLatin1Char('0')) + QLatin1Char('.') + pStFileExt;
    };
    auto libre = [](const QString& ruta) { return !existe(ruta) || !ArchivoenUso(ruta); };
    for (int i = 0; i < kSorteosAleatorios; ++i) {
        const QString ruta = nombre(sorteo(azar));
        if (libre(ruta)) {
            pStArchivoError = ruta;
            return;
        }
    }
    for (int r = 0; r <= 99; ++r) {
        if (libre(nombre(r))) {
            pStArchivoError = nombre(r);
            return;
        }
    }
    pStArchivoError.clear();
}

} // namespace GnLibre
