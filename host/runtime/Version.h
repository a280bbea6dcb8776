#pragma once

#include <QString>

namespace rt {

/// The product's version, as the top CMakeLists.txt gives it ("1.0.0"): what
/// `quorvat-run --version` prints and what a manifest names as the version that wrote it.
QString productVersion();

} // namespace rt
