// Scene documents in the application: File > Open Scene and the document on
// the command line, Save Scene As, the View menu's scene items, and an
// opened file that changes on disk.

#include "app_fixture.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "app/document.h"
#include "forcelib/kes_device_core.h"
#include "forcelib/kes_mouse.h"
#include "platform/qt/command_actions.h"
#include "platform/resource_ids.h"
#include "scene/force_levels.h"
#include "scene/scene_document.h"
#include "scene/scene_table.h"

namespace {

// A scene unlike either built-in one: nShapes boxes in a row, Cursor
// Clipping off.
SceneDocument Boxes(const char* pszTitle, int nShapes)
{
    // The document starts from its defaults and only title, prompt, clipping and shapes are set,
    // so any other field is whatever SceneDocument gives by default.
    SceneDocument doc;
    doc.strTitle = pszTitle;
    doc.strPrompt = "Show a row of boxes";
    doc.bClipCursor = false;
    // Each box is 90 wide and 100 tall, with a step of 110 along x; for i = 2 the bounds are 260,
    // 200, 350, 300 and the fill's red part is 80. The red part is cast to BYTE, so from i = 7 it
    // wraps modulo 256.
    for (int i = 0; i < nShapes; ++i) {
        SceneShapeData box;
        box.kind = SceneShapeKind::Box;
        box.crLine = RGB(0, 0, 0);
        box.crFill = RGB(static_cast<BYTE>(40 * i), 200, 90);
        box.rcBounds = RECT{40 + 110 * i, 200, 130 + 110 * i, 300};
        box.walls = SceneWalls{7500, 10000, 50, 255};
        doc.shapes.push_back(box);
    }
    return doc;
}

// Truncate matters when a shorter document overwrites a longer one: without it the old tail would
// stay and make the file unreadable. A failed ASSERT here returns only from WriteText, so the
// calling test goes on.
void WriteText(const QString& strPath, const std::string& text)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
}

// The text of the first message box that comes up, which it then closes;
// empty when none came.
class MessageBoxCatcher {
public:
    // The zero-delay timer fires only once an event loop runs, which is the modal box's own loop
    // started by the Execute that follows; so the catcher must be built before that call.
    MessageBoxCatcher()
    {
        QTimer::singleShot(0, [this] { Catch(); });
    }
    const QString& Text() const { return m_strText; }

private:
    // Polls every 10 ms, up to 200 tries (about two seconds), then gives up with the text left
    // empty. Closing the box ends its loop, so the Execute that showed it can return. The timers
    // hold a pointer to this object, so it has to stay alive while they run.
    void Catch()
    {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (pBox == nullptr) {
            if (++m_nTries < 200) {
                QTimer::singleShot(10, [this] { Catch(); });
            }
            return;
        }
        m_strText = pBox->text();
        pBox->close();
    }

    // Stays empty until a box is caught.
    QString m_strText;
    // Counts the retries, so the polling stops after 200.
    int m_nTries = 0;
};

class SceneDocuments : public StartedApp {
protected:
    // The temporary directory is checked before the application starts; a failing ASSERT here
    // skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        StartedApp::SetUp();
    }

    // Every file a test makes lives in m_dir and goes with it when the fixture is destroyed.
    QString Path(const char* pszName) const { return m_dir.filePath(QString::fromUtf8(pszName)); }

    // Serialises the document and writes it, returning the path for OpenSceneDocument.
    QString Write(const char* pszName, const SceneDocument& doc)
    {
        const QString strPath = Path(pszName);
        WriteText(strPath, WriteSceneDocument(doc));
        return strPath;
    }

    QAction* Action(UINT nID) const { return m_pFrame->Commands()->Find(nID); }

    // The View menu's items that are shown, in order.
    QList<QAction*> ViewItems() const
    {
        // The top-level menu is found by its text with the mnemonic ampersand, so a change to that
        // text leaves the list empty. Hidden items are skipped, so the opened-scene item only
        // counts once a document is open.
        QList<QAction*> items;
        for (QAction* pTop : m_pFrame->menuBar()->actions()) {
            if (pTop->text() == QStringLiteral("&View") && pTop->menu() != nullptr) {
                for (QAction* pItem : pTop->menu()->actions()) {
                    if (pItem->isVisible()) {
                        items.append(pItem);
                    }
                }
            }
        }
        return items;
    }

    QTemporaryDir m_dir;
};

TEST_F(SceneDocuments, EveryBuiltInSceneHasItsViewItemAndPrompt)
{
    const QList<QAction*> items = ViewItems();
    // Every scene item is expected in the same group as the first one, which makes the choice
    // exclusive.
    QActionGroup* pGroup = Action(Scenes().front().nCommand)->actionGroup();
    ASSERT_NE(pGroup, nullptr);
    int nIndex = 0;
    for (const SceneRow& row : Scenes()) {
        SCOPED_TRACE(row.pszKey);
        ASSERT_NE(row.pDocument, nullptr);
        QAction* pAction = Action(row.nCommand);
        ASSERT_NE(pAction, nullptr);
        // In list order, at the top of the View menu.
        ASSERT_LT(nIndex, items.size());
        // The built-in items must be the first visible View items, in the order of Scenes().
        EXPECT_EQ(items[nIndex++], pAction);
        EXPECT_EQ(pAction->text(), QStringLiteral("Show ") + QString::fromUtf8(row.pszTitle));
        EXPECT_FALSE(row.pDocument->strPrompt.empty());
        EXPECT_EQ(pAction->statusTip(), QString::fromStdString(row.pDocument->strPrompt));
        EXPECT_EQ(pAction->toolTip(), pAction->text());
        EXPECT_EQ(pAction->actionGroup(), pGroup);
        EXPECT_TRUE(pAction->isEnabled());
        // At start the first built-in scene is the one shown.
        EXPECT_EQ(pAction->isChecked(), row.nCommand == Scenes().front().nCommand);
    }
    // No document is open: its item is not shown, and the built-ins are
    // followed by the separator.
    EXPECT_FALSE(Action(ID_VIEW_OPENED_SCENE)->isVisible());
    ASSERT_LT(nIndex, items.size());
    // With the opened-scene item hidden, the separator comes directly after the built-ins.
    EXPECT_TRUE(items[nIndex]->isSeparator());
}

TEST_F(SceneDocuments, OpenedDocumentShowsWithItsTitleBelowTheBuiltIns)
{
    // A force level other than the start one, so the test can show that opening a document leaves
    // the user's choice alone.
    m_pFrame->Commands()->Execute(ID_FORCES_WEAK);
    const QString strPath = Write("row.json", Boxes("Row of Boxes", 3));
    QString strError;
    ASSERT_TRUE(m_pApp->OpenSceneDocument(strPath, &strError)) << strError.toStdString();

    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("Row of Boxes"));
    EXPECT_EQ(m_pApp->m_nSceneCmd, ID_VIEW_OPENED_SCENE);
    EXPECT_EQ(m_pApp->m_scene.m_nSceneId, ID_VIEW_OPENED_SCENE);
    EXPECT_EQ(m_pApp->m_scene.m_nShapes, 3);
    // One running item per box is expected: three boxes, three running.
    EXPECT_EQ(m_pApp->m_pMouse->Core()->RunningCount(), 3u);
    // Clipping as the document says; the force level as the user chose.
    EXPECT_FALSE(m_pApp->m_bClipCursor);
    EXPECT_EQ(m_pApp->m_nForceCmd, static_cast<UINT>(ID_FORCES_WEAK));
    // The stored path is the cleaned form of the path that was opened.
    EXPECT_EQ(m_pApp->DocumentPath(), QDir::cleanPath(strPath));

    QAction* pOpened = Action(ID_VIEW_OPENED_SCENE);
    EXPECT_TRUE(pOpened->isVisible());
    EXPECT_TRUE(pOpened->isChecked());
    EXPECT_EQ(pOpened->text(), QStringLiteral("Show Row of Boxes"));
    EXPECT_EQ(pOpened->statusTip(), QStringLiteral("Show a row of boxes"));
    EXPECT_EQ(pOpened->actionGroup(), Action(Scenes().front().nCommand)->actionGroup());
    const QList<QAction*> items = ViewItems();
    ASSERT_GT(items.size(), static_cast<qsizetype>(Scenes().size()));
    // The opened item takes the index right after the built-ins, where the separator stood before.
    EXPECT_EQ(items[static_cast<qsizetype>(Scenes().size())], pOpened);
    for (const SceneRow& row : Scenes()) {
        EXPECT_FALSE(Action(row.nCommand)->isChecked()) << row.pszKey;
    }

    // A built-in scene and back: the document stays open in its place.
    m_pFrame->Commands()->Execute(Scenes().front().nCommand);
    EXPECT_TRUE(pOpened->isVisible());
    EXPECT_FALSE(pOpened->isChecked());
    m_pFrame->Commands()->Execute(ID_VIEW_OPENED_SCENE);
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("Row of Boxes"));
    EXPECT_EQ(m_pApp->m_scene.m_nShapes, 3);
}

// One kind of file that opening must refuse: the name labels the test, make writes the file at the
// given path, and reason must appear in the error text.
struct RefusedCase {
    const char* name;
    void (*make)(const QString& strPath);
    const char* reason;  // in the message, after the file's name
};

// gtest prints a parameter with this in failure messages instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* pOut) { *pOut << c.name; }

// Missing creates nothing, so the path does not exist; Fifo makes a named pipe, which is not a
// regular file; TooLarge is one byte over kSceneMaxBytes.
const RefusedCase kRefused[] = {
    {"PlainText", [](const QString& p) { WriteText(p, "hello\n"); }, "line 1, column"},
    {"EmptyFile", [](const QString& p) { WriteText(p, ""); }, "line 1, column"},
    {"OtherJson", [](const QString& p) { WriteText(p, "{\"menu\": []}\n"); }, ""},
    {"TooLarge", [](const QString& p) { WriteText(p, std::string(kSceneMaxBytes + 1, ' ')); },
     "larger than"},
    {"Missing", [](const QString&) {}, "no such file"},
    {"Fifo", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); },
     "is not a regular file"},
};

class RefusedDocument : public SceneDocuments, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDocument, LeavesTheSceneShownAsItWas)
{
    const RefusedCase& c = GetParam();
    // A good document first: a refused one must not close it.
    QString strError;
    ASSERT_TRUE(m_pApp->OpenSceneDocument(Write("good.json", Boxes("Good", 2)), &strError));
    m_pFrame->Commands()->Execute(ID_VIEW_CLIPPING);
    // A refused file must not rebuild the scene, so the build count is taken before the attempt.
    const int nBuilds = m_pApp->SceneBuildCount();
    const QString strBad = Path("bad.json");
    c.make(strBad);

    strError.clear();
    EXPECT_FALSE(m_pApp->OpenSceneDocument(strBad, &strError));
    // Every refusal starts with the file's path and ": ".
    EXPECT_TRUE(strError.startsWith(strBad + QStringLiteral(": "))) << strError.toStdString();
    EXPECT_TRUE(strError.contains(QString::fromUtf8(c.reason))) << strError.toStdString();
    EXPECT_EQ(m_pApp->SceneBuildCount(), nBuilds);
    EXPECT_EQ(m_pApp->m_nSceneCmd, ID_VIEW_OPENED_SCENE);
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("Good"));
    EXPECT_EQ(m_pApp->m_scene.m_nShapes, 2);
    EXPECT_TRUE(m_pApp->m_bClipCursor);
    EXPECT_EQ(m_pApp->DocumentPath(), QDir::cleanPath(Path("good.json")));
    ASSERT_NE(OpenedScene(), nullptr);
    EXPECT_EQ(OpenedScene()->pDocument->strTitle, "Good");

    // Chosen from the menu, the same refusal comes as a message box.
    m_pApp->SetFileChooser([&](bool bSave) { return bSave ? QString() : strBad; });
    MessageBoxCatcher box;
    m_pFrame->Commands()->Execute(ID_FILE_OPEN);
    // The box must show the same text the direct call returned in strError.
    EXPECT_EQ(box.Text(), strError);
    EXPECT_EQ(m_pApp->SceneBuildCount(), nBuilds);
}

// Each instance is named after its case, for example
// Files/RefusedDocument.LeavesTheSceneShownAsItWas/Fifo.
INSTANTIATE_TEST_SUITE_P(Files, RefusedDocument, ::testing::ValuesIn(kRefused),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SceneDocuments, EveryShownSceneSavesAsADocumentThatOpensBackIdentical)
{
    QString strError;
    // A document is opened first so that ID_VIEW_OPENED_SCENE has a scene to show and save.
    ASSERT_TRUE(m_pApp->OpenSceneDocument(Write("row.json", Boxes("Row", 4)), &strError));
    std::vector<UINT> commands;
    for (const SceneRow& row : Scenes()) {
        commands.push_back(row.nCommand);
    }
    commands.push_back(ID_VIEW_OPENED_SCENE);
    const QString strSaved = Path("saved.json");
    // Through the menu, as the user saves.
    m_pApp->SetFileChooser([&](bool bSave) { return bSave ? strSaved : QString(); });
    for (const UINT nCommand : commands) {
        SCOPED_TRACE(nCommand);
        // Each scene is shown and then saved over the same file; reading it back must give a
        // document equal to the one the scene table holds for that command.
        m_pFrame->Commands()->Execute(nCommand);
        m_pFrame->Commands()->Execute(ID_FILE_SAVE_AS);
        std::shared_ptr<const SceneDocument> pRead;
        ASSERT_TRUE(ReadSceneFile(strSaved, &pRead, &strError)) << strError.toStdString();
        EXPECT_TRUE(*pRead == *FindScene(nCommand)->pDocument);
    }

    // Opened, the saved built-in scene shows as the built-in one does.
    m_pFrame->Commands()->Execute(Scenes().front().nCommand);
    m_pFrame->Commands()->Execute(ID_FILE_SAVE_AS);
    ASSERT_TRUE(m_pApp->OpenSceneDocument(Path("saved.json"), &strError));
    EXPECT_EQ(m_pFrame->windowTitle(), QString::fromUtf8(Scenes().front().pszTitle));
    // The clipping comes from the saved document, which must match the built-in row's own setting.
    EXPECT_EQ(m_pApp->m_bClipCursor, Scenes().front().bClipCursor);
    EXPECT_EQ(m_pApp->m_scene.m_nShapes,
              static_cast<int>(Scenes().front().pDocument->shapes.size()));
}

TEST_F(SceneDocuments, SaveThatCannotBeWrittenSaysWhyAndWritesNothing)
{
    QString strError;
    // A folder that does not exist.
    const QString strNoFolder = Path("no/such/folder/x.json");
    EXPECT_FALSE(m_pApp->SaveSceneDocument(strNoFolder, &strError));
    EXPECT_TRUE(strError.startsWith(strNoFolder + QStringLiteral(": cannot be written")))
        << strError.toStdString();

    // A name that is a folder: the new file cannot take its place, whoever
    // runs the test. Chosen from the menu, a message box says so.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken")));
    const QString strFolder = Path("taken");
    m_pApp->SetFileChooser([&](bool bSave) { return bSave ? strFolder : QString(); });
    MessageBoxCatcher box;
    m_pFrame->Commands()->Execute(ID_FILE_SAVE_AS);
    EXPECT_TRUE(box.Text().startsWith(strFolder + QStringLiteral(": cannot be written")))
        << box.Text().toStdString();
    // The folder must still be there, not replaced by a file.
    EXPECT_TRUE(QFileInfo(strFolder).isDir());
    // No half-written file is left beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
}

class WatchedDocument : public SceneDocuments {
protected:
    void SetUp() override
    {
        // The document has two boxes and clipping off; the user then picks medium force and turns
        // clipping on.
        SceneDocuments::SetUp();
        m_strPath = Write("watched.json", Boxes("First", 2));
        QString strError;
        ASSERT_TRUE(m_pApp->OpenSceneDocument(m_strPath, &strError));
        // The user's own choices, which an edit on disk must not undo.
        m_pFrame->Commands()->Execute(ID_FORCES_MEDIUM);
        m_pFrame->Commands()->Execute(ID_VIEW_CLIPPING);
        // Proves the toggle took effect, so later checks of clipping mean something.
        ASSERT_TRUE(m_pApp->m_bClipCursor);
    }

    void ExpectUserChoicesKept()
    {
        EXPECT_EQ(m_pApp->m_nForceCmd, static_cast<UINT>(ID_FORCES_MEDIUM));
        EXPECT_EQ(g_nForcePercent, ForcePercentOf(ID_FORCES_MEDIUM));
        EXPECT_TRUE(m_pApp->m_bClipCursor);
        EXPECT_EQ(m_pApp->m_nSceneCmd, ID_VIEW_OPENED_SCENE);
    }

    QString m_strPath;
};

TEST_F(WatchedDocument, EditInPlaceRebuildsTheScene)
{
    // An overwrite in place: the same file, new contents.
    WriteText(m_strPath, WriteSceneDocument(Boxes("Second", 5)));
    // QTRY keeps the event loop running while it polls, which lets the file watcher's signal
    // arrive; it fails after five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_pFrame->windowTitle(), QStringLiteral("Second"), 5000);
    EXPECT_EQ(m_pApp->m_scene.m_nShapes, 5);
    EXPECT_EQ(m_pApp->m_pMouse->Core()->RunningCount(), 5u);
    EXPECT_EQ(Action(ID_VIEW_OPENED_SCENE)->text(), QStringLiteral("Show Second"));
    ExpectUserChoicesKept();
}

TEST_F(WatchedDocument, ReplacedByRenameIsWatchedOnAfterwards)
{
    // An editor's safe save, twice: the second proves the new file is
    // watched in its turn.
    const char* apszTitles[] = {"Renamed Once", "Renamed Twice"};
    int nShapes = 3;
    for (const char* pszTitle : apszTitles) {
        // Writing to a temporary name and renaming it over the watched path replaces the file
        // instead of changing it.
        const QString strTemp = Write("watched.json.tmp", Boxes(pszTitle, nShapes));
        ASSERT_EQ(::rename(QFile::encodeName(strTemp).constData(),
                           QFile::encodeName(m_strPath).constData()),
                  0);
        QTRY_COMPARE_WITH_TIMEOUT(m_pFrame->windowTitle(), QString::fromUtf8(pszTitle), 5000);
        EXPECT_EQ(m_pApp->m_scene.m_nShapes, nShapes);
        // Each round has one box more (3, then 4), so the shape count proves that round's file was
        // read.
        ++nShapes;
    }
    ExpectUserChoicesKept();
}

TEST_F(WatchedDocument, BrokenEditKeepsTheLastGoodSceneAndSaysWhy)
{
    const int nBuilds = m_pApp->SceneBuildCount();
    WriteText(m_strPath, "{\"format\": \"shapery-scene\",\n  oops\n");
    // The status bar message is the only sign of the refusal, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(!m_pFrame->statusBar()->currentMessage().isEmpty(), 5000);
    const QString strMessage = m_pFrame->statusBar()->currentMessage();
    EXPECT_TRUE(strMessage.startsWith(m_strPath + QStringLiteral(": line 2, column")))
        << strMessage.toStdString();
    // The failed read must not rebuild; the last good scene, First with two boxes, stays shown.
    EXPECT_EQ(m_pApp->SceneBuildCount(), nBuilds);
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("First"));
    EXPECT_EQ(m_pApp->m_scene.m_nShapes, 2);
    ExpectUserChoicesKept();

    // Mended, it shows again and the message goes.
    WriteText(m_strPath, WriteSceneDocument(Boxes("Mended", 1)));
    QTRY_COMPARE_WITH_TIMEOUT(m_pFrame->windowTitle(), QStringLiteral("Mended"), 5000);
    // A good read clears the earlier message.
    EXPECT_TRUE(m_pFrame->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(m_pApp->m_scene.m_nShapes, 1);
    ExpectUserChoicesKept();
}

TEST_F(WatchedDocument, EditWhileABuiltInSceneShowsWaitsForTheDocument)
{
    const UINT nBuiltIn = Scenes().front().nCommand;
    m_pFrame->Commands()->Execute(nBuiltIn);
    const QString strTitle = m_pFrame->windowTitle();
    WriteText(m_strPath, WriteSceneDocument(Boxes("Later", 4)));
    // The window title does not change while a built-in scene shows, so the test waits on the
    // opened item's text instead.
    QTRY_COMPARE_WITH_TIMEOUT(Action(ID_VIEW_OPENED_SCENE)->text(), QStringLiteral("Show Later"),
                              5000);
    EXPECT_EQ(m_pApp->m_nSceneCmd, nBuiltIn);
    EXPECT_EQ(m_pFrame->windowTitle(), strTitle);
    // The document read in the background is shown once it is chosen.
    m_pFrame->Commands()->Execute(ID_VIEW_OPENED_SCENE);
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("Later"));
    EXPECT_EQ(m_pApp->m_scene.m_nShapes, 4);
}

// The document named on the command line opens the same way, before the
// window shows; a refused one ends the start with status 2.
TEST(CommandLineDocument, OpensTheDocumentOrEndsWithStatusTwo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString strGood = dir.filePath(QStringLiteral("good.json"));
    WriteText(strGood, WriteSceneDocument(Boxes("From the Command Line", 3)));
    {
        CShaperyDemoApp app;
        ASSERT_TRUE(app.InitInstance(strGood));
        EXPECT_EQ(app.MainFrame()->windowTitle(), QStringLiteral("From the Command Line"));
        EXPECT_EQ(app.m_nSceneCmd, ID_VIEW_OPENED_SCENE);
        EXPECT_EQ(app.m_scene.m_nShapes, 3);
        EXPECT_FALSE(app.m_bClipCursor);
        // The document is the only scene built at start.
        EXPECT_EQ(app.SceneBuildCount(), 1);
        EXPECT_TRUE(app.MainFrame()->Commands()->Find(ID_VIEW_OPENED_SCENE)->isChecked());
        app.ExitInstance();
    }
    // Gone with the program that opened it.
    EXPECT_EQ(OpenedScene(), nullptr);

    const QString strBad = dir.filePath(QStringLiteral("notes.txt"));
    WriteText(strBad, "not a scene\n");
    CShaperyDemoApp app;
    // A file that is not a scene makes InitInstance fail before a main frame exists.
    EXPECT_FALSE(app.InitInstance(strBad));
    EXPECT_EQ(app.ExitCode(), 2);
    EXPECT_EQ(app.MainFrame(), nullptr);
    EXPECT_EQ(OpenedScene(), nullptr);
}

}  // namespace
