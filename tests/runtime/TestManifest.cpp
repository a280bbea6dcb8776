#include "runtime/Exceptions.h"
#include "runtime/FileDigest.h"
#include "runtime/Manifest.h"
#include "runtime/RunSummary.h"
#include "runtime/Timestamp.h"

#include "testmain/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace rt;

namespace {

// A folder with the files of one run and its manifest.
struct Conjunto {
    QTemporaryDir dir;
    QString manifest;

    explicit Conjunto(const QString& set = QString()) {
        manifest = dir.filePath(QStringLiteral("Comprobantes.manifest.json"));
        Manifest m;
        m.program = QStringLiteral("QNmPlimo");
        m.company = 1;
        m.user = QStringLiteral("OPERADOR");
        m.processDate = QStringLiteral("2020-10-31");
        m.type = QStringLiteral("Generar Comprobantes");
        m.start = m.end = isoNow();
        m.set = set;
        for (const char* name : {"01-Comprobantes", "02-Comprobantes"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            qvtest::writeFile(path, QByteArray("linea 1\r\nlinea 2 de ") + name + "\r\n");
            m.files << Manifest::File{QString::fromLatin1(name), digestFile(path)};
        }
        writeManifest(manifest, m);
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList lines() const {
        QStringList r;
        for (const ManifestCheck& c : verifyManifest(manifest)) r << c.line();
        return r;
    }
};

} // namespace

TEST(Manifest, WritesWhatTheRunDidAndReadsItBack) {
    RunSummary s;
    s.written(u"1234567.89", QLatin1Char('.'), true);
    s.written(u"1234567.8", QLatin1Char('.'), false);
    s.failed();
    s.confirm();
    s.close(4);
    Conjunto c;
    Manifest m = readManifest(c.manifest);
    m.summary = Manifest::summaryOf(s);
    writeManifest(c.manifest, m);

    const auto j = nlohmann::json::parse(qvtest::readFile(c.manifest).toStdString());
    EXPECT_EQ(j["programa"], "QNmPlimo");
    EXPECT_EQ(j["empresa"], 1);
    EXPECT_EQ(j["fechaProceso"], "2020-10-31");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"))
                    .match(QString::fromStdString(j["inicio"].get<std::string>()))
                    .hasMatch())
        << j["inicio"];
    const nlohmann::json resumen = {{"escritos", 2},          {"omitidos", 1},           {"conErrores", 1},
                                    {"debitos", "1234567.89"}, {"creditos", "1234567.80"}, {"diferencia", "0.09"}};
    EXPECT_EQ(j["resumen"], resumen);
    ASSERT_EQ(j["archivos"].size(), 2u);
    EXPECT_EQ(j["archivos"][1]["nombre"], "02-Comprobantes");
    EXPECT_EQ(j["archivos"][1]["bytes"], 37);
    EXPECT_EQ(j["archivos"][1]["lineas"], 2);

    const Manifest back = readManifest(c.manifest);
    ASSERT_TRUE(back.summary.has_value());
    EXPECT_EQ(back.summary->difference, QStringLiteral("0.09"));
    EXPECT_EQ(back.files.size(), 2);
    EXPECT_EQ(back.files[0].facts.sha256, digestFile(c.file("01-Comprobantes")).sha256);
}

TEST(Manifest, VerifyNamesEveryFileThatDiffers) {
    struct Case {
        const char* name;
        QString set;
        std::function<void(const Conjunto&)> change;
        QStringList lines;
    };
    const Case cases[] = {
        {"all match", {}, [](const Conjunto&) {},
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("correcto: 02-Comprobantes")}},
        {"a changed byte",
         {},
         [](const Conjunto& c) {
             QByteArray b = qvtest::readFile(c.file("02-Comprobantes"));
             b[3] = 'X';
             qvtest::writeFile(c.file("02-Comprobantes"), b);
         },
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("cambiado: 02-Comprobantes (SHA-256 distinto)")}},
        {"a line more",
         {},
         [](const Conjunto& c) { qvtest::writeFile(c.file("01-Comprobantes"), qvtest::readFile(c.file("01-Comprobantes")) + "\n"); },
         {QStringLiteral("cambiado: 01-Comprobantes (38 bytes, se esperaban 37; 3 líneas, se esperaban 2; SHA-256 distinto)"),
          QStringLiteral("correcto: 02-Comprobantes")}},
        {"a missing file", {}, [](const Conjunto& c) { QFile::remove(c.file("01-Comprobantes")); },
         {QStringLiteral("falta: 01-Comprobantes"), QStringLiteral("correcto: 02-Comprobantes")}},
        {"a folder in place of a file",
         {},
         [](const Conjunto& c) {
             QFile::remove(c.file("02-Comprobantes"));
             QDir().mkpath(c.file("02-Comprobantes"));
         },
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("cambiado: 02-Comprobantes (no es un archivo)")}},
        // A stale file of an earlier, longer run is not one of this run's.
        {"an extra file of the set",
         QStringLiteral("[0-9][0-9]-Comprobantes"),
         [](const Conjunto& c) {
             qvtest::writeFile(c.file("03-Comprobantes"), "de ayer\r\n");
             qvtest::writeFile(c.file("3-Comprobantes"), "no es del conjunto");
             qvtest::writeFile(c.file("otro.txt"), "no es del conjunto");
         },
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("correcto: 02-Comprobantes"),
          QStringLiteral("sobra: 03-Comprobantes (no figura en el manifiesto)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Conjunto set(c.set);
        c.change(set);
        EXPECT_EQ(set.lines(), c.lines);
    }
}

TEST(Manifest, AFileThatIsNoManifestIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.json"));
    const struct { const char* name; QByteArray content; const char* why; } cases[] = {
        {"not JSON", "{\"programa\":", "no es un documento JSON"},
        {"a key missing", "{\"programa\":\"QNmPlimo\"}", "key 'empresa' not found"},
        // its files live beside it: a name that reaches elsewhere is refused, not read
        {"a path for a name",
         "{\"programa\":\"Q\",\"empresa\":1,\"usuario\":\"U\",\"fechaProceso\":\"\",\"tipo\":\"\",\"inicio\":\"\",\"fin\":\"\","
         "\"archivos\":[{\"nombre\":\"../../etc/passwd\",\"bytes\":1,\"lineas\":1,\"sha256\":\"\"}]}",
         "no es el de un archivo de su carpeta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::writeFile(path, c.content);
        try {
            verifyManifest(path);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El manifiesto \"%1\" no se puede leer: ").arg(path))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.why))) << e.Message().toStdString();
        }
    }
    EXPECT_THROW(readManifest(dir.filePath(QStringLiteral("falta.json"))), Exception);
}
