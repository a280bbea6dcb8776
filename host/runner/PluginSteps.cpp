/*
 * Reads the table of batch steps out of a plug-in file and answers questions about its entries.
 * readBatchSteps() returns a span into the mapped library and findStep() a pointer into the same
 * memory, so no step is copied. Both stay valid because the library is not unmapped.
 */
#include "PluginSteps.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace runner {

std::span<const proce::BatchStep> readBatchSteps(const std::string& path, std::string* why) {
    const auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return std::span<const proce::BatchStep>();
    };
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail("it is not a file");
    // As the host opens plug-ins: the code stays mapped to the end, so the table does too.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* e = dlerror();
        return fail(e ? e : "it cannot be loaded");
    }
    using Fn = const proce::BatchSteps* (*)();
    dlerror();
    auto fn = reinterpret_cast<Fn>(dlsym(handle, "QOpBatchSteps"));
    if (!fn) return fail("it does not export QOpBatchSteps");
    const proce::BatchSteps* table = fn();
    // The layout is compared before the other fields are read, since a table of another layout may
    // hold something else there. A count of 0 passes even with null steps and gives an empty span,
    // with `why` left untouched.
    if (!table || table->layout != proce::kBatchStepsLayout || table->count < 0 || (table->count > 0 && !table->steps))
        return fail("it publishes batch steps of a layout this host does not read");
    return {table->steps, std::size_t(table->count)};
}

const proce::BatchStep* findStep(const KnownSteps& known, std::string_view name) {
    // The order of `known` decides when two plug-ins publish the same option; a step without an
    // option name is passed over.
    for (const PluginSteps& p : known)
        for (const proce::BatchStep& s : p.steps)
            if (s.option && name == s.option) return &s;
    return nullptr;
}

bool isChoice(const proce::BatchStep& step) {
    for (int32_t i = 0; i < step.actionCount; ++i)
        if (step.actions[i].kind == proce::BatchActionKind::Choose) return true;
    return false;
}

} // namespace runner
