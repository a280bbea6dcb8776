/*
 * Configures a database connection for the library and talks to the application server about
 * political-division codes. declararDBGnLibre only stores settings and hooks the handler; the
 * session statements run later, when the connection opens, and are chosen by the DriverID it has
 * at that moment. The remaining functions keep no state between calls: one reads a version number
 * from the settings file, the other makes a remote call and copies its answers into data set
 * fields.
 */
#include "SesionGnLibre.h"

#include "runtime/Exceptions.h"
#include "runtime/IniFile.h"
#include "runtime/NumberFormat.h"
#include "runtime/Regional.h"

#include <limits>

namespace GnLibre {

QStringList SentenciasSesion(const QString& pStDriver) {
    const QString driver = pStDriver.toUpper();
    if (driver == QLatin1String("MSSQL")) return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    if (driver == QLatin1String("ORA")) return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    return {};
}

void DBGnLibreAfterConnect(data::SDatabase* Sender) {
    for (const QString& sql : SentenciasSesion(Sender->DriverID())) Sender->ExecSQL(sql);
}

void declararDBGnLibre(data::SDatabase& db) {
    using enum data::TFieldType;
    db.LoginPrompt = false;
    db.STransac = false;
    db.SIsolationLevel = 0;
    db.MapRules = {{ftBCD, ftFloat},         {ftFMTBcd, ftFloat},     {ftTimeStamp, ftDateTime},
                   {ftWideString, ftString}, {ftFixedWideChar, ftFixedChar}, {ftWideMemo, ftMemo}};
    db.AfterConnect = DBGnLibreAfterConnect;
}

int16_t VersionMSSQL() {
    // The same 65 is also the text default of ReadString below: that one covers a missing key,
    // this one a value that does not parse or does not fit. Change both together.
    constexpr int16_t kPorDefecto = 65;
    const rt::TIniFile ini(rt::textosIniPath());
    int32_t version = 0;
    if (!rt::TryStrToInt(ini.ReadString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65")), version))
        return kPorDefecto;
    // A version outside 16 bits is no version number: the default, not a wrapped value.
    if (version < std::numeric_limits<int16_t>::min() || version > std::numeric_limits<int16_t>::max()) return kPorDefecto;
    return int16_t(version);
}

void DiviPol(data::SDCOMConnection* pDcomCnction, data::TDataSet* pDataSet, const std::vector<rt::Variant>& pVaCodigos,
             const QStringList& pSlCampos) {
    std::vector<rt::Variant> codigos;
    codigos.reserve(pVaCodigos.size());
    // Nulls become 0 in a copy, so {null, 5} is sent as {0, 5} and the positions still line up
    // with pSlCampos.
    for (const rt::Variant& c : pVaCodigos) codigos.push_back(c.IsNull() ? rt::Variant(int32_t(0)) : c);
    // Elements 1 and 2 are placeholders read back after the call: the values, and the message used
    // on failure.
    std::vector<rt::Variant> args{rt::Variant::Array(std::move(codigos)), rt::Variant::Array({}), rt::Variant(QString())};
    const rt::Variant estado = pDcomCnction->AppServer()->Call(QStringLiteral("DiviPol"), args);
    bool exito = false;
    try {
        // A status that cannot be compared with 0 counts as a failure, so the caller gets the
        // database error and not a variant error.
        exito = rt::Variant::Compare(estado, rt::Variant(int32_t(0))) == 0;
    } catch (const rt::EVariantError&) {
        exito = false;
    }
    if (!exito) throw rt::EDatabaseError(rt::VarToStr(args[2]));
    const rt::Variant& valores = args[1];
    // Fields are written one by one: with three names and two values, the first two are already
    // changed when the third raises.
    for (qsizetype i = 0; i < pSlCampos.size(); ++i)
        pDataSet->FieldByName(pSlCampos[i])->AsString(valores[int(i)].AsString());
}

} // namespace GnLibre
