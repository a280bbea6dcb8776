#include "Manifest.h"

#include "AtomicFile.h"
#include "Exceptions.h"
#include "RunSummary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace rt {

namespace {

using json = nlohmann::ordered_json;

std::string u8(const QString& s) { return s.toStdString(); }
QString qs(const json& j) { return QString::fromStdString(j.get<std::string>()); }

bool plainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QChar(0));
}

} // namespace

Manifest::Summary Manifest::summaryOf(const RunSummary& s) {
    Summary m;
    m.written = s.writtenCount();
    m.leftOut = s.leftOutCount();
    m.failed = s.failedCount();
    m.debits = s.debits().format(QLatin1Char('.'), QChar());
    m.credits = s.credits().format(QLatin1Char('.'), QChar());
    m.difference = s.difference().format(QLatin1Char('.'), QChar());
    return m;
}

void writeManifest(const QString& path, const Manifest& m) {
    json j;
    j["programa"] = u8(m.program);
    j["empresa"] = m.company;
    j["usuario"] = u8(m.user);
    j["fechaProceso"] = u8(m.processDate);
    j["tipo"] = u8(m.type);
    j["inicio"] = u8(m.start);
    j["fin"] = u8(m.end);
    if (m.summary) {
        j["resumen"] = {{"escritos", m.summary->written},   {"omitidos", m.summary->leftOut},
                        {"conErrores", m.summary->failed}, {"debitos", u8(m.summary->debits)},
                        {"creditos", u8(m.summary->credits)}, {"diferencia", u8(m.summary->difference)}};
    }
    if (!m.set.isEmpty()) j["conjunto"] = u8(m.set);
    json files = json::array();
    for (const Manifest::File& f : m.files)
        files.push_back({{"nombre", u8(f.name)}, {"bytes", f.facts.bytes}, {"lineas", f.facts.lines}, {"sha256", u8(f.facts.sha256)}});
    j["archivos"] = files;

    AtomicFile out(path);
    out.write(QByteArray::fromStdString(j.dump(2) + "\n"));
    out.commit();
}

Manifest readManifest(const QString& path) {
    const auto bad = [&](const QString& why) {
        return Exception(QStringLiteral("El manifiesto \"%1\" no se puede leer: %2").arg(path, why));
    };
    QFile file(path);
    if (!QFileInfo(path).isFile()) throw bad(QFileInfo::exists(path) ? QStringLiteral("no es un archivo") : QStringLiteral("no existe"));
    if (!file.open(QIODevice::ReadOnly)) throw bad(file.errorString());
    const QByteArray bytes = file.readAll();
    const json j = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw bad(QStringLiteral("no es un documento JSON"));
    Manifest m;
    try {
        m.program = qs(j.at("programa"));
        m.company = j.at("empresa").get<int>();
        m.user = qs(j.at("usuario"));
        m.processDate = qs(j.at("fechaProceso"));
        m.type = qs(j.at("tipo"));
        m.start = qs(j.at("inicio"));
        m.end = qs(j.at("fin"));
        if (j.contains("resumen")) {
            const json& r = j.at("resumen");
            m.summary = Manifest::Summary{r.at("escritos").get<int64_t>(), r.at("omitidos").get<int64_t>(),
                                          r.at("conErrores").get<int64_t>(), qs(r.at("debitos")), qs(r.at("creditos")),
                                          qs(r.at("diferencia"))};
        }
        if (j.contains("conjunto")) m.set = qs(j.at("conjunto"));
        for (const json& f : j.at("archivos")) {
            Manifest::File file_;
            file_.name = qs(f.at("nombre"));
            file_.facts.bytes = f.at("bytes").get<int64_t>();
            file_.facts.lines = f.at("lineas").get<int64_t>();
            file_.facts.sha256 = qs(f.at("sha256"));
            if (!plainName(file_.name)) throw bad(QStringLiteral("el nombre \"%1\" no es el de un archivo de su carpeta").arg(file_.name));
            m.files << file_;
        }
    } catch (const json::exception& e) {
        throw bad(QString::fromUtf8(e.what()));
    }
    return m;
}

QString ManifestCheck::line() const {
    switch (status) {
    case Status::Ok: return QStringLiteral("correcto: ") + name;
    case Status::Changed: return QStringLiteral("cambiado: %1 (%2)").arg(name, detail);
    case Status::Missing: return QStringLiteral("falta: ") + name;
    case Status::Extra: return QStringLiteral("sobra: %1 (no figura en el manifiesto)").arg(name);
    }
    return name;
}

QList<ManifestCheck> verifyManifest(const QString& path) {
    const Manifest m = readManifest(path);
    const QDir folder = QFileInfo(path).absoluteDir();
    QList<ManifestCheck> checks;
    QStringList listed;
    for (const Manifest::File& f : m.files) {
        ManifestCheck c;
        c.name = f.name;
        listed << f.name;
        const QString file = folder.filePath(f.name);
        const QFileInfo info(file);
        if (!info.exists()) {
            c.status = ManifestCheck::Status::Missing;
        } else if (!info.isFile()) {
            c.status = ManifestCheck::Status::Changed;
            c.detail = QStringLiteral("no es un archivo");
        } else {
            QStringList diffs;
            try {
                const FileFacts got = digestFile(file);
                if (got.bytes != f.facts.bytes) diffs << QStringLiteral("%1 bytes, se esperaban %2").arg(got.bytes).arg(f.facts.bytes);
                if (got.lines != f.facts.lines) diffs << QStringLiteral("%1 líneas, se esperaban %2").arg(got.lines).arg(f.facts.lines);
                if (got.sha256.compare(f.facts.sha256, Qt::CaseInsensitive) != 0) diffs << QStringLiteral("SHA-256 distinto");
            } catch (const Exception& e) {
                diffs << e.Message();
            }
            if (!diffs.isEmpty()) {
                c.status = ManifestCheck::Status::Changed;
                c.detail = diffs.join(QStringLiteral("; "));
            }
        }
        checks << c;
    }
    if (!m.set.isEmpty()) {
        const QRegularExpression set(QRegularExpression::wildcardToRegularExpression(m.set, QRegularExpression::UnanchoredWildcardConversion),
                                     QRegularExpression::NoPatternOption);
        const QRegularExpression anchored(QRegularExpression::anchoredPattern(set.pattern()));
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (listed.contains(name) || !anchored.match(name).hasMatch()) continue;
            ManifestCheck c;
            c.name = name;
            c.status = ManifestCheck::Status::Extra;
            checks << c;
        }
    }
    return checks;
}

} // namespace rt
