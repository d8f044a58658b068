// Feeds arbitrary bytes to the scene-document reader. Whatever it accepts
// must write out and read back to an equal document, and writing that again
// must give the same bytes; whatever it refuses must leave the document
// untouched and say why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scene/scene_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    SceneDocument document;
    document.strTitle = "untouched";
    std::string error;
    if (!ReadSceneDocument(text, &document, &error)) {
        if (error.empty() || document.strTitle != "untouched" || !document.shapes.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::string written = WriteSceneDocument(document);
    SceneDocument again;
    if (!ReadSceneDocument(written, &again, &error) || !(again == document) ||
        WriteSceneDocument(again) != written) {
        std::abort();
    }
    return 0;
}
