// The settings files: any Textos.ini or Conexiones.ini reads without a crash, the regional
// settings load from it and are either refused or usable for amounts and dates, and a
// connection alias resolves or fails with its message.
#include "appserver/ConnectionAlias.h"
#include "data/Dialect.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/IniFile.h"
#include "runtime/NumberFormat.h"
#include "runtime/Regional.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

struct Carpeta {
    QTemporaryDir dir;
    Carpeta() {
        QDir(dir.path()).mkpath(QStringLiteral("Version"));
        qputenv("QUORVAT_DIR", QFile::encodeName(dir.path()));
    }
};

void escribir(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
}

// The alias reader is linked here without the data layer's engines: these stand for them
// by name (an SQLite database is a file), so that an alias is read to its end. Nothing
// here opens a connection.
class MotorPorNombre final : public data::Dialect {
public:
    MotorPorNombre(const char* nombre, bool archivo) : mNombre(QString::fromLatin1(nombre)), mArchivo(archivo) {}
    QString name() const override { return mNombre; }
    data::Placeholder placeholders() const override { return data::Placeholder::QuestionNumbered; }
    bool databaseIsFile() const override { return mArchivo; }
    bool takesSetting(const QString&) const override { return false; }
    std::unique_ptr<data::driver::Connection> open(const data::SDatabase&) const override { __builtin_trap(); }
    QString beginWrite() const override { return QString(); }
    void lockKey(data::SDatabase&, int32_t, const QString&) const override {}
    bool beginConsistentRead(data::SDatabase&) const override { return false; }
    bool sessionMayBreak() const override { return false; }

private:
    QString mNombre;
    bool mArchivo;
};

struct Motores {
    MotorPorNombre sqlite{"SQLite", true};
    MotorPorNombre pg{"PG", false};
    Motores() {
        data::Dialect::add(sqlite);
        data::Dialect::add(pg);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Carpeta carpeta;
    static Motores motores;
    escribir(rt::textosIniPath(), data, size);

    try {
        // Read in the regional code page, which the previous input may have made unusable.
        const rt::TIniFile ini(rt::textosIniPath());
        for (const QString& sec : ini.Sections())
            for (const QString& key : ini.ReadSection(sec)) {
                if (!ini.ValueExists(sec, key)) __builtin_trap();
                (void)ini.ReadInteger(sec, key, 0);
            }
    } catch (const rt::EConvertError&) {
    }

    rt::reloadFormatSettings();
    bool usable = true;
    try {
        rt::checkFormatSettings();
    } catch (const rt::Exception&) {
        usable = false;
    }
    if (usable) {
        (void)rt::FormatFloat(QStringLiteral("#,##0.00"), 2024101.9);
        (void)rt::DateToStr(rt::EncodeDate(2020, 10, 31));
    }

    // The same bytes as a connections file, for each alias it names.
    escribir(rt::conexionesIniPath(), data, size);
    try {
        for (const QString& sec : rt::TIniFile(rt::conexionesIniPath()).Sections()) {
            try {
                (void)appserver::resolveAlias(sec, rt::conexionesIniPath());
            } catch (const rt::EDatabaseError&) {
            }
        }
    } catch (const rt::EConvertError&) {
    }
    return 0;
}
