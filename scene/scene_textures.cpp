/*
 * Turns PNG images into the height maps that scene textures play. DecodeHeightMap turns PNG bytes
 * into greyscale heights from 0 to 1. FindBuiltInTexture decodes each built-in image once, under a
 * mutex, and shares the result. LoadSceneTextures resolves every undecoded texture in a document:
 * first by built-in name, then as a regular file in the document's folder, read by ReadImageFile
 * with a size cap. It finds every image before storing any, so a failure leaves the document
 * unchanged.
 */
#include "scene/scene_textures.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "scene/scene_document.h"

// Uses libpng's simplified API. The fail lambda frees the png_image on each error path, copies the
// message when pError is non-null, and returns a null map.
KesHeightMapPtr DecodeHeightMap(std::string_view png, std::string* pError)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const auto fail = [&](const std::string& what) {
        png_image_free(&image);
        if (pError != nullptr) {
            *pError = what;
        }
        return KesHeightMapPtr{};
    };
    // Empty input is rejected before libpng sees it. libpng's own message is appended in
    // parentheses only when it set one.
    if (png.empty() || png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        return fail(std::string("not a PNG image") +
                    (image.message[0] != '\0' ? std::string(" (") + image.message + ")" : ""));
    }
    // The header's size is checked before the pixel buffer is allocated, so a huge declared image
    // cannot force a huge allocation. Zero width or height is rejected too.
    if (image.width == 0 || image.height == 0 || image.width > kTextureMaxSide ||
        image.height > kTextureMaxSide) {
        return fail("the image is " + std::to_string(image.width) + " by " +
                    std::to_string(image.height) + " pixels; a texture may be at most " +
                    std::to_string(kTextureMaxSide) + " each way");
    }
    // PNG_FORMAT_GRAY makes libpng convert any colour type to one byte per pixel. The buffer is
    // then exactly width times height bytes. A row stride of 0 means tightly packed rows.
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> grey(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) == 0) {
        return fail(std::string("a damaged PNG image (") + image.message + ")");
    }
    auto pMap = std::make_shared<KesHeightMap>();
    pMap->nWidth = static_cast<int>(image.width);
    pMap->nHeight = static_cast<int>(image.height);
    pMap->heights.resize(grey.size());
    // Heights are stored row by row in the image's order: byte 0 becomes 0.0, 255 becomes 1.0, and
    // 128 becomes about 0.502.
    for (std::size_t i = 0; i < grey.size(); ++i) {
        pMap->heights[i] = static_cast<float>(grey[i]) / 255.0f;
    }
    png_image_free(&image);
    return pMap;
}

// The cache is leaked like the stores in scene_table.cpp. Its std::less<> comparator lets a
// string_view be looked up without building a string. The lock is held across the decode, so two
// first uses of one name decode it once. An unknown name returns null and is not cached. A
// built-in image that fails to decode aborts the program.
KesHeightMapPtr FindBuiltInTexture(std::string_view name)
{
    // Decoded on first use and kept: every scene that shows one shares it.
    static std::mutex s_mutex;
    static auto& s_decoded = *new std::map<std::string, KesHeightMapPtr, std::less<>>;
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (const auto it = s_decoded.find(name); it != s_decoded.end()) {
        return it->second;
    }
    for (const BuiltInTexture& texture : BuiltInTextures()) {
        if (name == texture.pszName) {
            std::string error;
            KesHeightMapPtr pMap = DecodeHeightMap(texture.bytes, &error);
            if (pMap == nullptr) {
                std::fprintf(stderr, "built-in texture %s: %s\n", texture.pszName, error.c_str());
                std::abort();
            }
            s_decoded.emplace(std::string(name), pMap);
            return pMap;
        }
    }
    return nullptr;
}

// Builds the quoted, comma-separated list of built-in names for error messages, for example "a",
// "b".
std::string BuiltInTextureNamesText()
{
    std::string text;
    for (const BuiltInTexture& texture : BuiltInTextures()) {
        text += (text.empty() ? "\"" : ", \"") + std::string(texture.pszName) + "\"";
    }
    return text;
}

namespace {

// The file's bytes, or false with what went wrong. Only a regular file is
// read: a FIFO or a device named like an image would hold the program up.
bool ReadImageFile(const std::string& path, std::string* pBytes, std::string* pError)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. O_NOCTTY stops a
    // terminal from becoming the controlling one. O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *pError = "cannot open " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    std::string bytes;
    std::string why;
    // The fstat size rejects a large file before any read. The loop below checks again, because
    // the file can grow while it is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = path + " is not a regular file";
    } else if (static_cast<std::size_t>(st.st_size) > kTextureMaxFileBytes) {
        why = path + " is larger than " + std::to_string(kTextureMaxFileBytes) + " bytes";
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal is simply retried.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                why = "cannot read " + path + " (" + std::strerror(errno) + ")";
                break;
            }
            if (n == 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.size() > kTextureMaxFileBytes) {
                why = path + " is larger than " + std::to_string(kTextureMaxFileBytes) + " bytes";
                break;
            }
        }
    }
    ::close(fd);
    // A non-empty why means failure. The descriptor has already been closed on every path, and
    // *pBytes is set only on success.
    if (!why.empty()) {
        *pError = why;
        return false;
    }
    *pBytes = std::move(bytes);
    return true;
}

}  // namespace

// found is indexed by shape position. Shapes that are skipped keep a null entry, which the second
// pass leaves alone.
bool LoadSceneTextures(SceneDocument* pDocument, const std::string& strFolder, std::string* pError)
{
    // Every image is found before any shape's is set, so that a failure
    // leaves the document as it was.
    std::vector<KesHeightMapPtr> found(pDocument->shapes.size());
    for (std::size_t i = 0; i < pDocument->shapes.size(); ++i) {
        const SceneShapeData& shape = pDocument->shapes[i];
        // Shapes without a texture are skipped, and so are textures already decoded. Calling this
        // again, say after reading a document and then loading from a folder, only fetches the
        // images still missing.
        if (!shape.texture.has_value() || shape.texture->pMap != nullptr) {
            continue;
        }
        const std::string& name = shape.texture->strImage;
        const std::string at = "shapes[" + std::to_string(i) + "].texture.image";
        // A built-in texture wins over a file of the same name in strFolder.
        found[i] = FindBuiltInTexture(name);
        if (found[i] != nullptr) {
            continue;
        }
        // With no folder only built-in names are allowed; the error lists them all.
        if (strFolder.empty()) {
            *pError = at + ": no built-in texture is named \"" + name + "\" (there are " +
                      BuiltInTextureNamesText() + ")";
            return false;
        }
        std::string bytes;
        std::string error;
        const std::string path = strFolder + "/" + name;
        if (!ReadImageFile(path, &bytes, &error)) {
            *pError = at + ": " + error + ", and no built-in texture is named \"" + name + "\"";
            return false;
        }
        found[i] = DecodeHeightMap(bytes, &error);
        if (found[i] == nullptr) {
            *pError = at + ": " + path + ": " + error;
            return false;
        }
    }
    // Runs only after every lookup succeeded. Textures that were already decoded keep their map,
    // because their entry is null.
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i] != nullptr) {
            pDocument->shapes[i].texture->pMap = found[i];
        }
    }
    return true;
}
