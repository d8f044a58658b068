// Every scene document in examples/ reads, builds and draws as the program
// would show it, and writes back to an equal document. A new example is
// tested by being there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scene/scene_document.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"
#include "tests/support/recording_dc.h"

namespace {

// The list is sorted so that test order and names are the same on every run, whatever order the
// directory lists the files in.
std::vector<std::string> ExampleNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SHAPERY_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".json") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::string& strName)
{
    // The file is read in binary so the text reaches the parser byte for byte. A missing file
    // reads as empty and fails the check that follows.
    std::ifstream in(std::string(SHAPERY_EXAMPLES_DIR) + "/" + strName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Example : public ::testing::TestWithParam<std::string> {
protected:
    // Clearing the opened scene stops one example's document from leaking into the next test.
    void TearDown() override { SetOpenedScene(nullptr); }
};

TEST_P(Example, ReadsBuildsAndWritesBackEqual)
{
    const std::string text = ReadAll(GetParam());
    ASSERT_FALSE(text.empty());
    SceneDocument doc;
    std::string strError;
    ASSERT_TRUE(ReadSceneDocument(text, &doc, &strError)) << GetParam() << ": " << strError;
    EXPECT_FALSE(doc.strTitle.empty());
    EXPECT_FALSE(doc.strPrompt.empty()) << "the View item's prompt";
    ASSERT_FALSE(doc.shapes.empty());

    SceneDocument again;
    // Writing and re-reading must reproduce an equal document.
    ASSERT_TRUE(ReadSceneDocument(WriteSceneDocument(doc), &again, &strError)) << strError;
    EXPECT_TRUE(again == doc);

    // Shown as an opened document: every shape is built and drawn.
    SetOpenedScene(std::make_shared<const SceneDocument>(doc));
    CShapeScene scene;
    // Building with ID_VIEW_OPENED_SCENE takes its shapes from the document set just above.
    scene.Build(ID_VIEW_OPENED_SCENE, nullptr);
    EXPECT_EQ(scene.m_nShapes, static_cast<int>(doc.shapes.size()));
    CRecordingDC dc;
    scene.Draw(&dc);
    EXPECT_FALSE(dc.Calls().empty());
    scene.Clear();
}

INSTANTIATE_TEST_SUITE_P(Files, Example, ::testing::ValuesIn(ExampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             // This drops the 5-character ".json" and swaps every other
                             // non-alphanumeric character for '_', because gtest names allow only
                             // letters, digits and underscores. For example, "two-rings.json"
                             // becomes "two_rings".
                             std::string name = row.param.substr(0, row.param.size() - 5);
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) {
                                     return !std::isalnum(static_cast<unsigned char>(c));
                                 },
                                 '_');
                             return name;
                         });

}  // namespace
