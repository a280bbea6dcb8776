// Writes the manual page quorvat-run(1) from the table the --help text comes from; the
// build runs it, so the page and --help cannot drift apart.

#include "Usage.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorvat-manpage FILE\n", stderr);
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string page = runner::manPage(QV_PRODUCT_VERSION);
    const bool written = std::fwrite(page.data(), 1, page.size(), f) == page.size();
    if (std::fclose(f) != 0 || !written) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
