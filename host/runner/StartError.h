#pragma once

#include "runtime/Exceptions.h"

namespace runner {

/// The host cannot start: a bad option, the plug-in not found or incomplete, an unknown
/// connection alias, a database that is not reachable. Exit status 3.
class StartError : public rt::Exception {
    using rt::Exception::Exception;
};

} // namespace runner
