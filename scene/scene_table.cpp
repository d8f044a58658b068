#include "scene/scene_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/builtin_scene_texts.h"

namespace {

// The built-in rows, read once on first use. A built-in document that does
// not read is a fault in the program, not in anything the user did.
//
// Both stores below are made once and never destroyed: the application
// object is a global that is destroyed after any function's statics, and it
// still closes the opened document and lists the scenes on its way out.
const std::vector<SceneRow>& BuiltInRows()
{
    static const std::vector<SceneRow>& rows = *new std::vector<SceneRow>([] {
        std::vector<SceneRow> list;
        for (const BuiltInSceneText& text : BuiltInSceneTexts()) {
            auto pDocument = std::make_shared<SceneDocument>();
            std::string error;
            if (!ReadSceneDocument(text.text, pDocument.get(), &error) ||
                !LoadSceneTextures(pDocument.get(), "", &error)) {
                std::fprintf(stderr, "built-in scene %s.json: %s\n", text.pszKey, error.c_str());
                std::abort();
            }
            list.push_back(SceneRow{text.nCommand, text.pszKey, pDocument->strTitle.c_str(),
                                    pDocument->bClipCursor ? TRUE : FALSE, pDocument});
        }
        return list;
    }());
    return rows;
}

// The opened document's row; its pDocument is null while none is open.
SceneRow& OpenedRow()
{
    static SceneRow& row = *new SceneRow{ID_VIEW_OPENED_SCENE, "", "", FALSE, nullptr};
    return row;
}

}  // namespace

std::span<const SceneRow> Scenes() { return BuiltInRows(); }

const SceneRow* FindScene(UINT nCommand)
{
    for (const SceneRow& row : BuiltInRows()) {
        if (row.nCommand == nCommand) {
            return &row;
        }
    }
    if (nCommand == ID_VIEW_OPENED_SCENE) {
        return OpenedScene();
    }
    return nullptr;
}

const SceneRow* FindSceneByKey(const char* pszKey)
{
    if (pszKey == nullptr) {
        return nullptr;
    }
    for (const SceneRow& row : BuiltInRows()) {
        if (std::strcmp(row.pszKey, pszKey) == 0) {
            return &row;
        }
    }
    return nullptr;
}

void SetOpenedScene(std::shared_ptr<const SceneDocument> pDocument)
{
    SceneRow& row = OpenedRow();
    row.pszTitle = pDocument != nullptr ? pDocument->strTitle.c_str() : "";
    row.bClipCursor = pDocument != nullptr && pDocument->bClipCursor ? TRUE : FALSE;
    row.pDocument = std::move(pDocument);
}

const SceneRow* OpenedScene()
{
    const SceneRow& row = OpenedRow();
    return row.pDocument != nullptr ? &row : nullptr;
}
