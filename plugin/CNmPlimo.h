#pragma once

// The exports of CNmPlimo.odql, with C linkage so a host finds them by these names (dlsym):
// the suite's twelve, and the batch steps the host drives the form by. Texts handed in are
// copied during the call; a null text pointer reads as the empty text.

#include "CNmPlimoExport.h"
#include "proce/BatchSteps.h"
#include "runtime/ComString.h"

#include <QString>
#include <cstdint>

extern "C" {

/// Loads the plug-in with the session: copies it into the session globals, parses the
/// parameter text, announces the identity values, creates the general library module, the
/// interface module and the process form (in that order, owned by the application object)
/// and returns the form's window handle (its winId; QWidget::find gives the form back).
/// `reserved` is ignored. Errors raised while the modules are created pass to the caller
/// unchanged; the modules created before stay, for QOpUnLoadDll.
CNMPLIMO_EXPORT uintptr_t QV_STDCALL QOpLoadDllW(int32_t reserved, const char16_t* protocolo, const char16_t* alias,
                                                const char16_t* servidor, const char16_t* usuario,
                                                const char16_t* clave, const char16_t* empresa,
                                                const char16_t* parametros, const char16_t* versionFecha);
/// The same with COM wide strings (rt::SysAllocString; the caller keeps and frees them).
CNMPLIMO_EXPORT uintptr_t QOpLoadDll(int32_t reserved, rt::BSTR protocolo, rt::BSTR alias, rt::BSTR servidor,
                                     rt::BSTR usuario, rt::BSTR clave, rt::BSTR empresa, rt::BSTR parametros,
                                     rt::BSTR versionFecha);
/// Closes and frees the form, then frees the interface module, then the library module,
/// clearing each reference: a second call does nothing.
CNMPLIMO_EXPORT void QOpUnLoadDll();

/// New COM wide strings with the second companion server's identifier, name and public key
/// token; the caller frees them (rt::SysFreeString). They work before a load.
CNMPLIMO_EXPORT rt::BSTR getServerGuidNet();
CNMPLIMO_EXPORT rt::BSTR getServerNameNet();
CNMPLIMO_EXPORT rt::BSTR getServerPublicT();
/// The same values as null-terminated UTF-16 texts that live as long as the library:
/// the address is stored into `*texto` (when `texto` is not null) and returned.
CNMPLIMO_EXPORT const char16_t* QV_STDCALL getServerGuidNetW(const char16_t** texto);
CNMPLIMO_EXPORT const char16_t* QV_STDCALL getServerNameNetW(const char16_t** texto);
CNMPLIMO_EXPORT const char16_t* QV_STDCALL getServerPublicTW(const char16_t** texto);

/// Resizes the form (nothing before a load).
CNMPLIMO_EXPORT void CambiarTamano(int32_t pInAncho, int32_t pInAlto);
/// Reads both texts as integers (rt::StrToInt: rt::EConvertError for a text that is not
/// one, raised before anything is resized), then resizes as CambiarTamano.
CNMPLIMO_EXPORT void QV_STDCALL CambiarTamanoW(const QString& pStAncho, const QString& pStAlto);
CNMPLIMO_EXPORT void CambiarAltura(int32_t pInAlto);

/// The process form's batch steps (nmplimo::pasosLote()): which options of the host's
/// command line drive the form and how. They work before a load.
CNMPLIMO_EXPORT const proce::BatchSteps* QOpBatchSteps();

} // extern "C"
