// shapery-artgen: draws Shapery's pixel art and writes it as resource files.
//
// The output is a pure function of this source: no randomness, no time
// stamps, integer or exact arithmetic only. That is what lets the committed
// files in res/ be checked against a fresh run.

#include "emblem.h"
#include "encoders.h"
#include "toolbar.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using artgen::Bytes;

// Printed to stdout for --help, and to stderr after every argument error.
constexpr std::string_view kUsage =
    "Usage: shapery-artgen [--out DIR] [--hicolor DIR]\n"
    "\n"
    "Draws the Shapery artwork and writes it as files.\n"
    "\n"
    "  --out DIR      write toolbar128.bmp, icon128.ico and icon129.ico into DIR\n"
    "  --hicolor DIR  write DIR/<N>x<N>/apps/org.shapery.Demo.png for\n"
    "                 N = 16, 24, 32, 48, 64, 128, 256\n"
    "  --help         show this text\n"
    "\n"
    "Directories are created as needed. At least one of --out and --hicolor\n"
    "is required.\n";

// One PNG per size, each in its own "NxN" folder.
constexpr int kHicolorSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Reports the failure itself and returns false, so callers just stop.
bool WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::error_code ec;
    // The error_code overload reports failure in ec instead of throwing, and an existing folder is
    // not an error.
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        std::cerr << "shapery-artgen: cannot create directory " << path.parent_path() << ": "
                  << ec.message() << '\n';
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::cerr << "shapery-artgen: cannot write " << path << ": " << std::strerror(errno)
                  << '\n';
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is taken straight after the write, because fclose may change it.
    const int writeErrno = errno;
    // fclose runs even after a short write. The message shows the write's errno if the write fell
    // short, otherwise fclose's.
    if (std::fclose(file) != 0 || !written) {
        std::cerr << "shapery-artgen: error writing " << path << ": "
                  << std::strerror(written ? errno : writeErrno) << '\n';
        return false;
    }
    return true;
}

bool WriteResources(const fs::path& dir)
{
    const Bytes toolbar = artgen::EncodeBmp4(artgen::DrawToolbar(), artgen::VgaPalette());
    const artgen::EmblemIcon emblem = artgen::MakeEmblemIcon();
    // The emblem icon is encoded once, and the same bytes are written to both icon files.
    const Bytes icon = artgen::EncodeIco8(emblem.images, emblem.palette);
    // Icon group 129 is the same picture as 128, byte for byte.
    return WriteFile(dir / "toolbar128.bmp", toolbar) && WriteFile(dir / "icon128.ico", icon) &&
           WriteFile(dir / "icon129.ico", icon);
}

bool WriteHicolor(const fs::path& dir)
{
    // Returns false at the first size whose file cannot be written; earlier sizes stay on disk.
    for (int size : kHicolorSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        if (!WriteFile(dir / folder / "apps" / "org.shapery.Demo.png",
                       artgen::EncodePng(artgen::RenderEmblem(size)))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::optional<fs::path> outDir, hicolorDir;
    // --help exits with 0 as soon as it is seen. --out and --hicolor take the next argument, and a
    // repeated flag keeps its last value. Anything else exits with 2.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // A flag given as the last argument fails this check and is reported as missing its
        // directory.
        if ((arg == "--out" || arg == "--hicolor") && i + 1 < argc) {
            (arg == "--out" ? outDir : hicolorDir) = fs::path(argv[++i]);
            continue;
        }
        const bool missingValue = arg == "--out" || arg == "--hicolor";
        std::cerr << "shapery-artgen: "
                  << (missingValue ? "missing directory after " : "unknown argument ") << arg
                  << "\n\n"
                  << kUsage;
        return 2;
    }
    // Neither directory given means nothing to write: usage error, exit 2.
    if (!outDir && !hicolorDir) {
        std::cerr << "shapery-artgen: nothing to do\n\n" << kUsage;
        return 2;
    }
    // Resources are written before icons, and a failure returns 1 without writing the --hicolor
    // set.
    if (outDir && !WriteResources(*outDir)) {
        return 1;
    }
    if (hicolorDir && !WriteHicolor(*hicolorDir)) {
        return 1;
    }
    return 0;
}
