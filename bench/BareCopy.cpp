// varnholt-cli's copy with no level switched on: the same opens, the same
// 256 KiB read/write loop and the same placing of the finished file, so
// cli_bench.py can show what the transforms themselves cost. A program of
// its own, so the measure does not hang on what the command line accepts.
#include "cli/Errors.h"
#include "cli/FileCipher.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_copy SOURCE DEST\n");
        return 2;
    }
    varnholt::cli::RememberUmask();
    try {
        varnholt::cli::CipherFile({}, argv[1], argv[2], {});
    } catch (const varnholt::cli::FileError& e) {
        varnholt::cli::PrintError(e.File(), e.what());
        return 1;
    }
    return 0;
}
