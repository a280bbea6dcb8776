/*
 * Takes a host's session into the process form and lets it go again. Both load entry points turn
 * their texts into QString and meet in one routine, which fills the session globals before it
 * builds two modules and the form. The global pointers to those three objects carry the state from
 * load to the resize calls and to unload, which frees them in reverse order. The identity getters
 * and the batch steps use static data instead.
 */
#include "CNmPlimo.h"

#include "ParamParser.h"

#include "interface/DNmPlimo.h"
#include "library/UGnLibre.h"
#include "proce/SessionGlobals.h"
#include "runtime/NumberFormat.h"
#include "runtime/Text.h"
#include "screens/PasosLote.h"
#include "screens/UINFOP50.h"
#include "screens/UNmPlimo.h"
#include "ui/Application.h"

#include <memory>

namespace {

// Identity of the interface's second companion server (a deployment's values; only their
// forms are fixed: a braced class identifier, "QNmPlimoBD.QNmPlimo", 16 hex digits).
constexpr char16_t kServerGUIDNet[] = u"{B17D4C3E-8A25-4F69-9E0B-5C2F71D6A483}";
constexpr char16_t kServerNameNet[] = u"QNmPlimoBD.QNmPlimo";
constexpr char16_t kPublicKeyToken[] = u"5c0d7e3a91b4f268";

// Without a length, fromUtf16 reads up to the terminating zero, so a non-null p must be
// terminated.
QString texto(const char16_t* p) { return p ? QString::fromUtf16(p) : QString(); }

uintptr_t cargar(const QString& protocolo, const QString& alias, const QString& servidor, const QString& usuario,
                 const QString& clave, const QString& empresa, const QString& parametros,
                 const QString& versionFecha) {
    gStParSrv = servidor;
    gStParUsu = usuario;
    gStParPas = clave;
    gStParEmp = empresa;
    gStParHpv = parametros;
    gStAliasCnx = alias;
    // Parsing rewrites gStParHpv in place: "10 ANDX 20" puts 10 and 20 into gSlParams and leaves
    // ANDX in the global. A blank text skips the call, so gSlParams is not touched here.
    if (!rt::Trim(gStParHpv).isEmpty()) cnmplimo::parseParameters(gStParHpv, gSlParams);
    gStProtocolo = protocolo;

    gStServerGUID = QString::fromUtf16(nmplimo::kServerGUID);
    gStServerName = QString::fromUtf16(nmplimo::kServerName);
    gStServerGUIDNet = QString::fromUtf16(kServerGUIDNet);
    gStServerNameNet = QString::fromUtf16(kServerNameNet);
    gStPublicKeyToken = QString::fromUtf16(kPublicKeyToken);

    // Only the first semicolon splits: "2.0;A;B" gives version "2.0" and date "A;B". Without one,
    // the whole text is the version and the date is empty.
    const qsizetype sep = versionFecha.indexOf(QLatin1Char(';'));
    gStVersionCliente = sep < 0 ? versionFecha : versionFecha.left(sep);
    gStFechaCliente = sep < 0 ? QString() : versionFecha.mid(sep + 1);

    // A run's progress window comes from the screens layer.
    if (!nmplimo::progressWindowFactory()) nmplimo::installProgressWindow();

    ui::TApplication* app = ui::Application();
    // Every session global above is set by now, so the constructors from here on can read them.
    DtmGnLibre = new TDtmGnLibre(app);
    DtmNmPlimo = new TDtmNmPlimo(app);
    // A form cannot be a Qt child of the application object: it is registered instead.
    auto forma = std::make_unique<TFrmNmPlimo>();
    app->InsertComponent(forma.get());
    // The unique_ptr still owns the form here: if FormCreate throws, the form is destroyed and
    // FrmNmPlimo is never pointed at it.
    forma->FormCreate(forma.get());
    FrmNmPlimo = forma.release();
    // winId() makes Qt create the native window if the form has none yet.
    return static_cast<uintptr_t>(FrmNmPlimo->winId());
}

} // namespace

extern "C" {

uintptr_t QV_STDCALL QOpLoadDllW(int32_t, const char16_t* protocolo, const char16_t* alias, const char16_t* servidor,
                                 const char16_t* usuario, const char16_t* clave, const char16_t* empresa,
                                 const char16_t* parametros, const char16_t* versionFecha) {
    return cargar(texto(protocolo), texto(alias), texto(servidor), texto(usuario), texto(clave), texto(empresa),
                  texto(parametros), texto(versionFecha));
}

uintptr_t QOpLoadDll(int32_t, rt::BSTR protocolo, rt::BSTR alias, rt::BSTR servidor, rt::BSTR usuario,
                     rt::BSTR clave, rt::BSTR empresa, rt::BSTR parametros, rt::BSTR versionFecha) {
    return cargar(rt::fromBSTR(protocolo), rt::fromBSTR(alias), rt::fromBSTR(servidor), rt::fromBSTR(usuario),
                  rt::fromBSTR(clave), rt::fromBSTR(empresa), rt::fromBSTR(parametros), rt::fromBSTR(versionFecha));
}

void QOpUnLoadDll() {
    if (TFrmNmPlimo* forma = FrmNmPlimo) {
        // FrmNmPlimo stays set while the form closes, so code run by the close can still reach it;
        // it is cleared before the delete, so the destructor never runs with the global pointing
        // at a half-destroyed form.
        forma->close();
        FrmNmPlimo = nullptr;
        delete forma;
    }
    if (TDtmNmPlimo* modulo = DtmNmPlimo) {
        DtmNmPlimo = nullptr;
        delete modulo;
    }
    if (TDtmGnLibre* libreria = DtmGnLibre) {
        DtmGnLibre = nullptr;
        delete libreria;
    }
}

rt::BSTR getServerGuidNet() { return rt::SysAllocString(kServerGUIDNet); }
rt::BSTR getServerNameNet() { return rt::SysAllocString(kServerNameNet); }
rt::BSTR getServerPublicT() { return rt::SysAllocString(kPublicKeyToken); }

// The result points at the static array itself, so the caller must not free it, unlike the strings
// of the three getters above.
const char16_t* QV_STDCALL getServerGuidNetW(const char16_t** t) {
    if (t) *t = kServerGUIDNet;
    return kServerGUIDNet;
}

const char16_t* QV_STDCALL getServerNameNetW(const char16_t** t) {
    if (t) *t = kServerNameNet;
    return kServerNameNet;
}

const char16_t* QV_STDCALL getServerPublicTW(const char16_t** t) {
    if (t) *t = kPublicKeyToken;
    return kPublicKeyToken;
}

void CambiarTamano(int32_t pInAncho, int32_t pInAlto) {
    // The pointer is null before a load and again after an unload, and the call then does nothing.
    if (FrmNmPlimo) FrmNmPlimo->CambiarTamano(pInAncho, pInAlto);
}

void QV_STDCALL CambiarTamanoW(const QString& pStAncho, const QString& pStAlto) {
    // Both texts are converted before the form is looked at: "800" with "x" raises on the second
    // and leaves the width alone, and a bad text raises even when no form is loaded.
    const int32_t ancho = rt::StrToInt(pStAncho);
    const int32_t alto = rt::StrToInt(pStAlto);
    CambiarTamano(ancho, alto);
}

void CambiarAltura(int32_t pInAlto) {
    if (FrmNmPlimo) FrmNmPlimo->CambiarAltura(pInAlto);
}

// The address is that of a static object inside pasosLote(), the same on each call; the caller
// must not free it.
const proce::BatchSteps* QOpBatchSteps() { return &nmplimo::pasosLote(); }

} // extern "C"
