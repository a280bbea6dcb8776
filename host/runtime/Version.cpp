#include "Version.h"

// Given to this file alone, so a new version rebuilds one file and not the runtime.
#ifndef QV_PRODUCT_VERSION
#error "QV_PRODUCT_VERSION is set by the build (project(... VERSION ...))"
#endif

namespace rt {

QString productVersion() {
    return QStringLiteral(QV_PRODUCT_VERSION);
}

} // namespace rt
