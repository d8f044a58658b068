// Opens one address the way the About box does and prints the result code.
// Run once per case so that GIO reads a fresh desktop setup each time.

#include <cstdio>
#include <string>

#include "about/url_opener.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shapery-open-probe ADDRESS\n");
        return 64;
    }
    const int code = shapery::OpenAddress(std::string(argv[1]));
    std::printf("%d\n", code);
    return 0;
}
