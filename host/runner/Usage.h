#pragma once

#include "PluginSteps.h"

#include <span>
#include <string>
#include <string_view>

namespace runner {

/// One piece of quorvat-run's documentation. The one table of them (usageEntries()) is
/// the source of both the --help text and the manual page quorvat-run(1), and the parser
/// takes from it which options exist and which take a value, so an option is added in
/// one place. The batch steps come from the plug-ins' own tables (PluginSteps.h), in the
/// place the table keeps for them. Texts are UTF-8, one paragraph each (the renderers wrap
/// them).
struct UsageEntry {
    enum class Kind {
        Section,  ///< term: the manual page's heading; text: --help's ("Session")
        Text,     ///< a paragraph
        Example,  ///< one line shown as it stands
        Option,   ///< term: the option and its value's name ("--alias NAME"); text: what it does
        Item,     ///< term: an environment variable, a file or an exit status; text: its meaning
        Steps,    ///< where the plug-ins' batch steps go: those of no section of their own as
                  ///< options here, then each of their sections with its steps
    };
    Kind kind;
    const char* term;
    const char* text;
};

/// The table, in the order both renderings show it.
std::span<const UsageEntry> usageEntries();

/// The forms of the command line ("[options] PROGRAM", ...), after the program's name.
std::span<const char* const> usageSynopsis();

/// Whether NAME ("--alias") is an option of the table, and whether it takes a value.
bool isDocumentedOption(std::string_view name);
bool optionTakesValue(std::string_view name);

/// How the help names a step and its value: "--ruta TEXT", "--tipo 0|1|2", "--comprobantes".
std::string stepTerm(const proce::BatchStep& step);

/// The --help text, wrapped to 100 columns, with the batch steps of `steps` (an option
/// that several plug-ins publish is told once, as the first tells it).
std::string usageText(const KnownSteps& steps = {});

/// The manual page quorvat-run(1) in man(7) markup; `version` goes in its footer.
std::string manPage(std::string_view version, const KnownSteps& steps = {});

} // namespace runner
