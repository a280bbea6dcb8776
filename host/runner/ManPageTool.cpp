// Writes the manual page quorvat-run(1) from the table the --help text comes from and the
// batch steps of the plug-ins named after the file; the build runs it, so the page and
// --help cannot drift apart.

#include "Usage.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: quorvat-manpage FILE [PLUGIN...]\n", stderr);
        return 2;
    }
    runner::KnownSteps steps;
    for (int i = 2; i < argc; ++i) {
        std::string why;
        const auto published = runner::readBatchSteps(argv[i], &why);
        if (published.empty()) {
            std::fprintf(stderr, "quorvat-manpage: %s: %s\n", argv[i], why.empty() ? "it publishes no batch steps" : why.c_str());
            return 1;
        }
        steps.push_back({std::string(), published});
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string page = runner::manPage(QV_PRODUCT_VERSION, steps);
    const bool written = std::fwrite(page.data(), 1, page.size(), f) == page.size();
    if (std::fclose(f) != 0 || !written) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
