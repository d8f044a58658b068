// The string table against the program's table of numbers and texts.

#include <gtest/gtest.h>

#include <QSet>

#include "platform/qt/string_resources.h"
#include "platform/resource_ids.h"
#include "test_support.h"

namespace {

struct StringRow {
    UINT id;
    const char* text;
};

constexpr const char* kMru = "Open this document";

// Every string of the table, the framework's standard ones included.
constexpr StringRow kStrings[] = {
    {IDR_MAINFRAME, "ShaperyDemo\n\nShapery\n\n\nShaperyDemo.Document\nShapery Document"},
    {ID_VIEW_CLIPPING, "Toggle cursor clipping\nCursor Clipping"},
    {ID_VIEW_FORCE_OVERLAY,
     "Show the force on the hand, the proxy and the servo rate over the scene\nForce Overlay"},
    {ID_VIEW_FORCE_PLOT, "Show a strip chart of the force, the probe's speed and the servo rate "
                         "over the last 5 s\nForce Plot"},
    {ID_FORCES_OFF, "Turn off the forces\nForces Off"},
    {ID_FORCES_MIN, "Set strength of forces to minimum level\nMinimum Strength Forces"},
    {ID_FORCES_WEAK, "Set strength of forces to a low level\nWeak Forces"},
    {ID_FORCES_MEDIUM, "Set strength of forces to medium level\nMedium Strength Forces"},
    {ID_FORCES_MAX, "Set strength of forces to maximum level\nMaximum Strength Forces"},
    {ID_FILE_RECORD_FORCES,
     "Record the forces of every servo tick to a file, or stop recording\nRecord Forces"},
    {ID_FORCES_DEVICE, "Choose, test and set up the force-feedback device\nDevice"},
    {AFX_IDS_APP_TITLE, "ShaperyDemo"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open a scene document and show it\nOpen Scene"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the scene shown as a scene document\nSave Scene As"},
    {57616, kMru},
    {57617, kMru},
    {57618, kMru},
    {57619, kMru},
    {57620, kMru},
    {57621, kMru},
    {57622, kMru},
    {57623, kMru},
    {57624, kMru},
    {57625, kMru},
    {57626, kMru},
    {57627, kMru},
    {57628, kMru},
    {57629, kMru},
    {57630, kMru},
    {ID_FILE_MRU_FILE16, kMru},
    {ID_EDIT_CLEAR, "Erase the selection\nErase"},
    {ID_EDIT_CLEAR_ALL, "Erase everything\nErase All"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
    {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
    {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {AFX_IDS_SCSIZE, "Change the window size"},
    {AFX_IDS_SCMOVE, "Change the window position"},
    {AFX_IDS_SCMINIMIZE, "Reduce the window to an icon"},
    {AFX_IDS_SCMAXIMIZE, "Enlarge the window to full size"},
    {AFX_IDS_SCNEXTWINDOW, "Switch to the next document window"},
    {AFX_IDS_SCPREVWINDOW, "Switch to the previous document window"},
    {AFX_IDS_SCCLOSE, "Close the active window and prompts to save the documents"},
    {AFX_IDS_SCRESTORE, "Restore the window to normal size"},
    {AFX_IDS_SCTASKLIST, "Activate Task List"},
};

// Each row is checked twice. A missing number also loads as empty text (see
// MissingNumbersGiveEmptyText), so HasResString is what separates an absent entry from one whose
// text is empty.
TEST(StringTable, EveryStringHasItsExactText)
{
    for (const StringRow& row : kStrings) {
        // Adds the row's number to any failure below, so a mismatch points at its row.
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(HasResString(row.id));
        // The expected text is decoded as UTF-8 before the comparison, so the check is on whole
        // QStrings rather than on bytes.
        EXPECT_EQ(LoadResString(row.id), QString::fromUtf8(row.text));
    }
}

// Reads the embedded strings.json and parses it with ParseStringTable. The test then compares its
// set of numbers with kStrings in both directions, so together with the first test the table holds
// exactly these rows.
TEST(StringTable, HoldsNoNumbersBeyondTheTable)
{
    const std::optional<QByteArray> bytes = EmbeddedBytes("strings.json");
    // Stops here if the file is not embedded, because the next line dereferences the optional.
    ASSERT_TRUE(bytes);
    QHash<UINT, QString> table;
    ASSERT_TRUE(ParseStringTable(*bytes, &table));
    QSet<UINT> expected;
    for (const StringRow& row : kStrings) {
        expected.insert(row.id);
    }
    QSet<UINT> actual;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        actual.insert(it.key());
    }
    // Numbers in the file that kStrings lacks; printing the difference names each extra number.
    EXPECT_EQ(actual - expected, QSet<UINT>());
    // Numbers kStrings lists that the file lacks.
    EXPECT_EQ(expected - actual, QSet<UINT>());
}

// Each number must report no entry and must load as an empty QString rather than fail.
TEST(StringTable, MissingNumbersGiveEmptyText)
{
    // Numbers outside the command ranges; which commands are free is not
    // pinned here.
    for (UINT id : {0u, 1u, 127u, 129u, 57605u, 57615u, 57638u, 65535u, 70000u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(HasResString(id));
        EXPECT_TRUE(LoadResString(id).isEmpty());
    }
}

TEST(StringTable, DocumentTemplateStringHasItsSevenFields)
{
    // Splitting keeps empty fields, so the six line breaks of the text give seven fields; the
    // "\n\n\n" run yields the two empty ones between "Shapery" and "ShaperyDemo.Document".
    const QStringList fields = LoadResString(IDR_MAINFRAME).split(u'\n');
    const QStringList expected = {QStringLiteral("ShaperyDemo"),
                                  QString(),
                                  QStringLiteral("Shapery"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("ShaperyDemo.Document"),
                                  QStringLiteral("Shapery Document")};
    EXPECT_EQ(fields, expected);
}

// kStatusIndicators must be exactly these four in this order. ID_SEPARATOR gets no text check; the
// other three must load their short labels. EXT, OVR and REC have strings but are not among the
// indicators.
TEST(StringTable, StatusIndicatorsAreTheMessagePaneAndThreeLockPanes)
{
    const std::array<UINT, 4> expected = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                          ID_INDICATOR_SCRL};
    EXPECT_EQ(kStatusIndicators, expected);
    EXPECT_EQ(LoadResString(kStatusIndicators[1]), QStringLiteral("CAP"));
    EXPECT_EQ(LoadResString(kStatusIndicators[2]), QStringLiteral("NUM"));
    EXPECT_EQ(LoadResString(kStatusIndicators[3]), QStringLiteral("SCRL"));
}

// An input prompt with the status text and tooltip it must split into.
struct SplitRow {
    const char* prompt;
    const char* status;
    const char* tip;
};

// Only the first '\n' splits. With no break the whole text is the status prompt and the tooltip is
// empty; a leading or trailing break leaves one side empty; "a\nb\nc" gives "a" and "b\nc",
// keeping the later break.
TEST(SplitPrompt, SplitsAtTheFirstLineBreakOnly)
{
    constexpr SplitRow kRows[] = {
        {"Toggle cursor clipping\nCursor Clipping", "Toggle cursor clipping", "Cursor Clipping"},
        {"Ready", "Ready", ""},
        {"", "", ""},
        {"\nTip only", "", "Tip only"},
        {"Prompt only\n", "Prompt only", ""},
        {"a\nb\nc", "a", "b\nc"},
    };
    for (const SplitRow& row : kRows) {
        SCOPED_TRACE(row.prompt);
        const PromptParts parts = SplitPrompt(QString::fromUtf8(row.prompt));
        EXPECT_EQ(parts.statusPrompt, QString::fromUtf8(row.status));
        EXPECT_EQ(parts.toolTip, QString::fromUtf8(row.tip));
    }
}

}  // namespace
