#pragma once

#include "AccountBalance.h"
#include "FileDigest.h"
#include "Version.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace rt {

class RunSummary;

/// What a run wrote, in a JSON file beside its output: who ran what and when, the run's
/// counts and totals, and for each file, in the order written, its name, size, line count
/// and SHA-256. A consumer checks the files against it before taking them (verifyManifest,
/// `quorvat-run --verificar`), and tells the files of this run from stale ones of an
/// earlier run in the same folder.
///
/// The file (UTF-8, keys in the system's language):
///
///     {"programa": "QNmPlimo", "version": "1.0.0", "empresa": 1, "usuario": "OPERADOR",
///      "fechaProceso": "2020-10-31", "tipo": "Generar Archivo Plano",
///      "inicio": "2020-11-01T08:15:02.114-05:00", "fin": "2020-11-01T08:15:03.020-05:00",
///      "resumen": {"escritos": 329, "omitidos": 0, "conErrores": 0,
///                  "debitos": "1234567.89", "creditos": "1234567.89", "diferencia": "0.00"},
///      "cuentas": [{"cuenta": "510506", "movimientos": 12, "debitos": "1500.00", "creditos": "0"}],
///      "conjunto": "[0-9][0-9]*-Comprobantes", "completo": true,
///      "anterior": {"fin": "2020-11-01T07:02:41.005-05:00", "sha256": ["..."]},
///      "archivos": [{"nombre": "...", "bytes": 81234, "lineas": 329, "sha256": "..."}]}
///
/// "version" is the product version that wrote the manifest (absent in older ones).
/// Amounts are exact decimal texts with a point and no grouping. "resumen" and "cuentas"
/// are absent for a run that walked no movements; "cuentas" lists every account written,
/// in account order, and sums to the totals of "resumen". "anterior" names the last
/// complete export of the same file before this run: its end and the SHA-256 of its files,
/// in its order; a run that is not complete also lists that export's "cuentas" there, so
/// the run after it compares with the last complete export. "conjunto", when present, is a wildcard of the names in
/// the folder that belong to runs of this kind, so a file of that kind the manifest does
/// not list is reported as extra. "completo" is false for a run that did not write every
/// movement (stopped, a file that could not be saved, movements left out or failed): its files are
/// whole but do not hold the whole date. Manifests written before it existed lack it.
struct Manifest {
    struct File {
        QString name;  ///< a plain name in the manifest's folder
        FileFacts facts;
    };
    /// Movements of no nature (neither debit nor credit): in the files, in neither total.
    struct Unsigned {
        int64_t movements = 0;
        QString amount;
        bool operator==(const Unsigned&) const = default;
    };
    struct Summary {
        int64_t written = 0, leftOut = 0, failed = 0;
        QString debits, credits, difference;
        std::optional<Unsigned> unsignedTotals;  ///< "sinNaturaleza", only when there are any
    };
    struct Account {
        QString account;
        int64_t movements = 0;
        QString debits, credits;
        std::optional<Unsigned> unsignedTotals;  ///< "sinNaturaleza", only when there are any
        /// How the accounting system knows the account: the chart's name ("nombre"), or that
        /// it is a third party ("tercero": true); neither in older manifests.
        QString name;
        bool thirdParty = false;
    };
    /// The export this one replaced: the last complete export of the same company, date and
    /// type. A run that did not complete also carries that export's accounts, so the next
    /// run compares with it, never with a partial one.
    struct Previous {
        QString end;
        QStringList sha256;
        std::optional<QList<Account>> accounts;
    };

    QString program;
    QString version = productVersion();  ///< empty when read from a manifest without it
    int company = 0;
    QString user;
    QString processDate;  ///< YYYY-MM-DD
    QString type;
    QString start, end;   ///< ISO 8601 with the offset from UTC
    std::optional<Summary> summary;
    QString set;
    /// How the files read: the code page their bytes are in ("paginaCodigos": 1252, 65001)
    /// and the decimal separator of their amounts ("separadorDecimal"); absent (0, empty)
    /// in manifests written before they were given.
    int codePage = 0;
    QString decimalSeparator;
    /// Whether the run wrote every movement; absent in manifests older than the key.
    std::optional<bool> complete;
    /// The balance per account; absent in manifests older than the key.
    std::optional<QList<Account>> accounts;
    std::optional<Previous> previous;
    QList<File> files;

    /// The summary block of a run's counts and totals.
    static Summary summaryOf(const RunSummary& s);
    /// The balance per account of a run, as the manifest writes it.
    static QList<Account> accountsOf(const RunSummary& s);
    /// The balance per account read back, in account order; false when an amount is no
    /// decimal text or an account is listed twice (a manifest not of ours).
    static bool accountTotals(const QList<Account>& accounts, QList<AccountTotals>& out);
};

/// Writes the manifest at `path` atomically (a temporary beside it, renamed over it), so a
/// reader sees the old manifest or the new one, never half of one. Raises EInOutError.
void writeManifest(const QString& path, const Manifest& m);

/// The largest manifest read: a run of 99 ledger files needs a few kilobytes.
constexpr int64_t kMaxManifestBytes = 16 << 20;

/// Reads a manifest. Raises Exception "El manifiesto \"...\" no se puede leer: <reason>"
/// for a file that cannot be read or is not a manifest: a symbolic link, anything but a
/// regular file, a file over kMaxManifestBytes, or a document that is not a manifest (a file
/// name with a path delimiter, "." or ".." counts as not a manifest: its files live beside
/// it). Members it does not know are passed over however deep they nest.
Manifest readManifest(const QString& path);

/// Reads a manifest from its bytes; `path` names it in the error, which is readManifest's.
Manifest parseManifest(const QByteArray& bytes, const QString& path);

/// The check of one file against its manifest.
struct ManifestCheck {
    enum class Status { Ok, Changed, Missing, Extra, Incomplete };
    QString name;    ///< the file's name; for Incomplete, the manifest's
    Status status = Status::Ok;
    QString detail;  ///< what differs, for Changed; the movements left out, for Incomplete
    /// One line: "correcto: NAME", "cambiado: NAME (detail)", "falta: NAME",
    /// "sobra: NAME (no figura en el manifiesto)", "incompleto: MANIFEST (N movimientos
    /// omitidos)". Control characters in the name and the detail are written as escapes
    /// (\n, \t, \x1b ...), so a name can neither start a line of its own nor reach the
    /// terminal as a command.
    QString line() const;
};

/// Checks the files a manifest lists, in its order (size, line count and SHA-256), then
/// the names of its set in its folder that it does not list, then, last, whether the run
/// was complete (a manifest saying "completo": false, or listing no file, gives one
/// Incomplete check). A listed name that is a symbolic link or anything but a regular file
/// is Changed, and is not read. Raises as readManifest.
QList<ManifestCheck> verifyManifest(const QString& path);

/// The text with its control characters (C0, DEL, C1) written as escapes: \n, \r, \t,
/// otherwise \xHH (\u{HHHH} above 0xFF is not needed: C1 ends at 0x9F).
QString escapeControls(const QString& text);

} // namespace rt
