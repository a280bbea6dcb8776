#pragma once

#include "proce/BatchSteps.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

/// The batch steps the plug-in file `path` publishes (its QOpBatchSteps export, see
/// proce/BatchSteps.h), read without loading the plug-in: the file is mapped and stays so.
/// Empty when it cannot be opened, exports no table or publishes another layout; `why`
/// (when not null) then says which ("it does not export QOpBatchSteps").
std::span<const proce::BatchStep> readBatchSteps(const std::string& path, std::string* why = nullptr);

/// The steps of one plug-in the host can see.
struct PluginSteps {
    /// The PROGRAM argument that names the plug-in (a program code or a file path); empty
    /// for one found in the plug-in folder.
    std::string program;
    std::span<const proce::BatchStep> steps;
};

/// The plug-ins whose steps the command line may use: the one PROGRAM names, usually.
using KnownSteps = std::vector<PluginSteps>;

/// The step of option `name` ("--fecha") in the first plug-in of `known` that has it;
/// nullptr when none has.
const proce::BatchStep* findStep(const KnownSteps& known, std::string_view name);

/// Whether a step is chosen among numbered items (its value an integer below `choices`).
bool isChoice(const proce::BatchStep& step);

} // namespace runner
