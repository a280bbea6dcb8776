/*
 * Allocates, measures, converts and frees BSTRs on the C heap; both SysAllocString forms end in
 * SysAllocStringLen, whose block begins four bytes before the pointer it returns, so a string must
 * be released through SysFreeString and not by a plain free.
 */
#include "ComString.h"

#include <cstdlib>
#include <cstring>

namespace rt {

// A null text with a length gives that many zero characters. Length 3 takes 4 + 4 * 2 = 12 bytes,
// and the prefix holds 6.
BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (size_t(length) + 1) * sizeof(char16_t)));
    if (!block) return nullptr;
    const uint32_t bytes = length * uint32_t(sizeof(char16_t));
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    if (text && length) std::memcpy(chars, text, size_t(length) * sizeof(char16_t));
    else if (length) std::memset(chars, 0, size_t(length) * sizeof(char16_t));
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const char16_t* text) {
    if (!text) return nullptr;
    uint32_t n = 0;
    while (text[n]) ++n;
    return SysAllocStringLen(text, n);
}

BSTR SysAllocString(const QString& text) {
    return SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()), uint32_t(text.size()));
}

void SysFreeString(BSTR s) {
    if (s) std::free(reinterpret_cast<char*>(s) - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR s) {
    if (!s) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(s) - sizeof(uint32_t), sizeof bytes);
    return bytes / uint32_t(sizeof(char16_t));
}

// The length comes from the prefix, so embedded zero characters survive.
QString fromBSTR(BSTR s) {
    if (!s) return QString();
    return QString(reinterpret_cast<const QChar*>(s), qsizetype(SysStringLen(s)));
}

} // namespace rt
