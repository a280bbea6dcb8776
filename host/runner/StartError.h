#pragma once

#include "runtime/Exceptions.h"

namespace runner {

/// The host cannot start: a bad option, the plug-in not found or incomplete, an unknown
/// connection alias, a database that is not reachable. Exit status 3.
class StartError : public rt::Exception {
    using rt::Exception::Exception;
};

/// An option neither the host nor the plug-in's published steps know.
class UnknownOption : public StartError {
public:
    explicit UnknownOption(const QString& name) : StartError(QStringLiteral("Unknown option '%1'").arg(name)) {}
};

} // namespace runner
