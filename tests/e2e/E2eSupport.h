#pragma once

#include "testmain/Engines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace e2e {

/// The password every run gets (QUORVAT_CLAVE): it must never show in anything a run leaves.
inline const QByteArray kSentinel = "Centinela-Clave-7Rz2Q";
/// The web service's token every run gets (QUORVAT_TOKEN): it goes in the post's
/// Authorization header and nowhere else.
inline const QByteArray kTokenSentinel = "Centinela-Token-k93Vw";

/// The demo's date with movements, the files its export runs write, and the final messages.
inline const QString kFecha = QStringLiteral("31/10/2020");
inline const QString kFlat = QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt");
inline const QString kJson = QStringLiteral("Json_QNmPlimo_31102020.json");
inline const QString kOk = QStringLiteral("Proceso terminado satisfactoriamente");
inline const QString kWithErrors = QStringLiteral("Proceso terminado con errores");

/// The batch options of one run of process type `tipo` into `ruta`.
inline QStringList batch(int tipo, const QString& ruta, const QString& fecha = kFecha) {
    return {QStringLiteral("--fecha"), fecha, QStringLiteral("--ruta"), ruta, QStringLiteral("--tipo"), QString::number(tipo)};
}

inline QString q(const std::string& s) { return QString::fromStdString(s); }

/// What one run of the host executable did.
struct RunResult {
    int exitCode = -1;
    bool finished = false;   ///< false: it crashed or was killed at the time limit
    QByteArray out;
    QByteArray err;
    /// Standard output as lines, without their line ends.
    QStringList outLines() const;
    /// For failure messages.
    QString describe() const;
};

/// The settings folder, a database of its own on one engine of the tests (a copy of the
/// demo's file, or a fresh server database with the demo loaded) and an output folder, for
/// one test. Everything goes when the object does.
class Workspace {
public:
    /// The test cases (db/create-demo --casos: every rule of the record, extreme amounts)
    /// or the demo's balanced payroll.
    enum class Data { Cases, Demo };

    /// `decimal`: [Regional] SeparadorDecimal; `extraTextos`: more lines for Textos.ini.
    explicit Workspace(QChar decimal = QLatin1Char('.'), const qvtest::Engine& engine = qvtest::referenceEngine(),
                       const QByteArray& extraTextos = {}, Data data = Data::Cases);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    QString root() const { return mDir.path(); }
    /// The output folder (empty at start), with a final "/".
    QString out() const { return mDir.path() + QStringLiteral("/salida/"); }
    /// A path in the workspace (outside the output folder).
    QString path(const QString& name) const { return mDir.path() + QLatin1Char('/') + name; }
    const qvtest::Engine& engine() const { return mEngine; }
    /// This workspace's database as Conexiones.ini names it: its file, its connection string.
    const QString& database() const { return mDb->database(); }

    /// Runs one statement on this workspace's database, through the engine's shell.
    void sql(const QString& statement) const;
    /// The rows of a query on this workspace's database, one entry per row, its columns
    /// parted by "|".
    QStringList query(const QString& select) const;
    /// [Regional] PaginaCodigos (1252 unless set).
    void setCodePage(int codePage) const;
    /// Points the company-1 web-service row of type "C" at `baseUrl`.
    void setWebService(const QString& baseUrl) const;

    /// quorvat-run --batch with `args` (and QNmPlimo), under `prefix` (strace, unshare...)
    /// when given. QUORVAT_DIR is this workspace's, QUORVAT_CLAVE and QUORVAT_TOKEN the sentinels.
    /// Every manifest the run leaves in the output folder is checked with
    /// expectAccountsAddUp. `env`: more environment variables, "NAME=VALUE".
    RunResult run(const QStringList& args, const QStringList& prefix = {}, int timeoutMs = 180000,
                  const QStringList& env = {}) const;

private:
    QTemporaryDir mDir;
    const qvtest::Engine& mEngine;
    std::unique_ptr<qvtest::TestDatabase> mDb;
};

/// The summary line of the test cases' 323 movements of company 1 on the date, worked out by hand from
/// their amounts as the file writes them (15 significant digits): the edge-case amounts
/// (999999999999999, 1E16, ...) leave it far from balanced. The two of no nature (M0027,
/// NAT_TRAN 'X', and M0028, a blank; 150000 each) are in neither total.
inline QString demoSummary(char decimal) {
    return decimal == ','
               ? QStringLiteral("Resumen: 323 movimientos escritos, 0 con errores; débitos 12.234.568.397.502.556,094458; "
                                "créditos 143.742.501,15; descuadre 12.234.568.253.760.054,944458; 2 sin naturaleza por 300.000,00; "
                                "3 importes no exactos")
               : QStringLiteral("Resumen: 323 movimientos escritos, 0 con errores; débitos 12,234,568,397,502,556.094458; "
                                "créditos 143,742,501.15; descuadre 12,234,568,253,760,054.944458; 2 sin naturaleza por 300,000.00; "
                                "3 importes no exactos");
}

/// What an export of the test cases' date writes on standard error: the entries of its
/// two movements of no nature, the 27th and 28th of the file, and of the three amounts the
/// file does not carry exactly. Such a run ends with errors (kWithErrors, exit 1).
inline QString demoNoNatureErrors(char decimal = '.') {
    return QStringLiteral("Movimiento 27: la naturaleza 'X' no es débito (D) ni crédito (C): se escribió sin indicador de débito o crédito\n"
                          "Movimiento 28: la naturaleza ' ' no es débito (D) ni crédito (C): se escribió sin indicador de débito o crédito\n"
                          "Movimiento 81: el importe 0.000001 se escribe como 1E-6\n"
                          "Movimiento 82: el importe 10000000000000000 se escribe como 1E16\n"
                          "Movimiento 83: el importe 1234567890123456 se escribe como 1") +
           QLatin1Char(decimal) + QStringLiteral("23456789012346E15\n");
}

/// Path of an expected file: "point" or "comma", and the file name.
QString expectedPath(const QString& variant, const QString& name);
/// The oracle's files for the movements of `ws`'s database on `fecha` (dd/mm/yyyy), in
/// a new folder under the workspace; empty when the oracle found no movements.
QString runOracle(const Workspace& ws, const QString& fecha, QChar decimal, const QString& folder);
/// The oracle's options naming `ws`'s database.
QStringList oracleDatabase(const Workspace& ws);

/// The exact sum of decimal texts ("-12.5", "0.10", "1E16" is not one), with a point and
/// without trailing zeros ("0" for none). Fails the test on a text that is no decimal.
QString decimalSum(const QStringList& amounts);
/// Every manifest in `dir` written at or after `sinceMs` (milliseconds since the epoch)
/// that has a summary lists its accounts, and they add up exactly to the summary
/// (movements, debits, credits).
void expectAccountsAddUp(const QString& dir, qint64 sinceMs);

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
/// Names in a folder, hidden ones included, sorted.
QStringList entries(const QString& dir);
/// Every regular file under `dir`, recursively.
QStringList filesUnder(const QString& dir);
/// The text of a PDF (pdftotext), with every run of white space made one blank.
QString pdfText(const QString& path);
/// Runs a command to completion; returns its exit status (-1 when it did not start or end).
int runCommand(const QString& program, const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr,
               int timeoutMs = 120000);

/// The case name of a parameterised test: its `name` member.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& p) {
    return std::string(p.param.name);
}

} // namespace e2e

/// Neither sentinel (password, token) in standard output, standard error or the files
/// under the workspace (output files, the record of posts, the error report and its text).
#define QV_EXPECT_NO_SECRET(ws, result)                                                      \
    do {                                                                                     \
        for (const QByteArray& s_ : {e2e::kSentinel, e2e::kTokenSentinel}) {                \
            EXPECT_FALSE((result).out.contains(s_)) << s_.constData() << " on standard output"; \
            EXPECT_FALSE((result).err.contains(s_)) << s_.constData() << " on standard error";  \
            for (const QString& f_ : e2e::filesUnder((ws).root())) {                        \
                EXPECT_FALSE(e2e::readBytes(f_).contains(s_)) << s_.constData() << " in " << f_.toStdString(); \
                if (f_.endsWith(QLatin1String(".pdf"))) {                                     \
                    EXPECT_FALSE(e2e::pdfText(f_).contains(QString::fromLatin1(s_)))          \
                        << s_.constData() << " in the text of " << f_.toStdString();          \
                }                                                                            \
            }                                                                                \
        }                                                                                    \
    } while (0)
