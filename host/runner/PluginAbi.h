#pragma once

// The entry points a process plug-in exports, as the host calls them (C linkage, looked up
// by name). This is the host's side of the contract; the host includes no plug-in header.

#include "runtime/ComString.h"

#include <QString>
#include <cstdint>

namespace runner {

using QOpLoadDllWFn = uintptr_t(QV_STDCALL*)(int32_t reserved, const char16_t* protocolo, const char16_t* alias,
                                             const char16_t* servidor, const char16_t* usuario,
                                             const char16_t* clave, const char16_t* empresa,
                                             const char16_t* parametros, const char16_t* versionFecha);
using QOpUnLoadDllFn = void (*)();
using CambiarTamanoFn = void (*)(int32_t ancho, int32_t alto);

} // namespace runner
