#pragma once

#include <QString>
#include <cstdint>

// Calling convention of the plug-in's exports: standard call on 32-bit Windows, nothing on x86-64.
#define QV_STDCALL

namespace rt {

/// COM wide string: UTF-16 characters preceded by a 32-bit byte length, ended by a zero
/// character; the pointer addresses the first character. A null pointer is the empty text.
using BSTR = char16_t*;

BSTR SysAllocString(const char16_t* text);
BSTR SysAllocStringLen(const char16_t* text, uint32_t length);
BSTR SysAllocString(const QString& text);
void SysFreeString(BSTR s);
uint32_t SysStringLen(BSTR s);
QString fromBSTR(BSTR s);

} // namespace rt
