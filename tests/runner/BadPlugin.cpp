// A plug-in that lacks entry points: the host must refuse it with a clear message.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) uintptr_t QOpLoadDllW(int32_t, const char16_t*, const char16_t*,
                                                                       const char16_t*, const char16_t*,
                                                                       const char16_t*, const char16_t*,
                                                                       const char16_t*, const char16_t*) {
    return 0;
}
