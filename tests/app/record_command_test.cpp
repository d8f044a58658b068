// File > Record Forces... and --record: a check item that asks for a file
// and records until turned off, the events the application notes, a file
// that cannot be written, and a recording from the start that replays to
// the same forces.

#include <gtest/gtest.h>

#include <QAction>
#include <QStatusBar>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app_fixture.h"
#include "platform/qt/command_actions.h"
#include "platform/resource_ids.h"
#include "record/rec_reader.h"
#include "record/rec_replay.h"

namespace {

// Each test process writes under its own id, so parallel runs don't share files: with TMPDIR unset
// or empty and process id 1234, "menu.csv" gives "/tmp/shapery-app-rec-1234-menu.csv".
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/shapery-app-rec-" +
           std::to_string(::getpid()) + "-" + name;
}

// Both name and value must match exactly; events noted without a value, such as start_effects, are
// matched with an empty value.
bool HasEvent(const Recording& rec, const std::string& name, const std::string& value)
{
    return std::any_of(rec.events.begin(), rec.events.end(),
                       [&](const RecEvent& e) { return e.name == name && e.value == value; });
}

using RecordCommand = StartedApp;

TEST_F(RecordCommand, RecordsFromTheChosenFileUntilTurnedOff)
{
    const std::string path = TempPath("menu.csv");
    CCommandActions* pCmds = m_pFrame->Commands();
    QAction* pItem = pCmds->Find(ID_FILE_RECORD_FORCES);
    ASSERT_NE(pItem, nullptr);
    EXPECT_FALSE(pItem->isChecked());
    EXPECT_TRUE(pItem->isEnabled());

    // An empty file name stands for a cancelled chooser: the item must stay unchecked and nothing
    // records.
    m_pApp->SetRecordChooser([] { return QString(); });  // cancelled
    pCmds->Execute(ID_FILE_RECORD_FORCES);
    EXPECT_FALSE(m_pApp->IsRecording());
    EXPECT_FALSE(pItem->isChecked());

    m_pApp->SetRecordChooser([&] { return QString::fromStdString(path); });
    pCmds->Execute(ID_FILE_RECORD_FORCES);
    ASSERT_TRUE(m_pApp->IsRecording());
    EXPECT_TRUE(pItem->isChecked());
    // Moves, a force level, the overlay and clipping all change while recording, so each has to
    // appear as an event in the file.
    MoveInView(300, 200);
    pCmds->Execute(ID_FORCES_WEAK);
    pCmds->Execute(ID_VIEW_FORCE_OVERLAY);
    pCmds->Execute(ID_VIEW_CLIPPING);
    MoveInView(310, 205);
    // The wait gives the servo time to tick, so the recording holds ticks and not only events.
    QTest::qWait(100);
    // Executing the check item again turns recording off; the file is read only after this, once
    // it is ended.
    pCmds->Execute(ID_FILE_RECORD_FORCES);
    EXPECT_FALSE(m_pApp->IsRecording());
    EXPECT_FALSE(pItem->isChecked());

    Recording rec;
    std::string message;
    ASSERT_TRUE(RecReadFile(path, &rec, &message)) << message;
    EXPECT_TRUE(rec.bEnded);
    // The header holds the state when recording began: effects running, the edges scene, full
    // force and the simulated device.
    EXPECT_TRUE(rec.header.bEffectsRunning);
    EXPECT_EQ(rec.header.scene, "edges");
    EXPECT_EQ(rec.header.nForcePercent, 100);
    EXPECT_EQ(rec.header.device, "sim");
    EXPECT_FALSE(rec.ticks.empty());
    // Weak force is noted as the percentage 33.
    EXPECT_TRUE(HasEvent(rec, "force_level", "33"));
    EXPECT_TRUE(HasEvent(rec, "scene", "edges"));
    EXPECT_TRUE(HasEvent(rec, "start_effects", ""));
    EXPECT_TRUE(HasEvent(rec, "overlay", "on"));
    EXPECT_TRUE(HasEvent(rec, "clipping", "off"));
    ::unlink(path.c_str());
}

TEST_F(RecordCommand, AFileThatCannotBeWrittenIsSaidAndNothingRecords)
{
    // The folder does not exist, so opening fails; the status message must begin with the path and
    // ": cannot write".
    m_pApp->SetRecordChooser([] { return QStringLiteral("/nonexistent-folder/forces.csv"); });
    m_pFrame->Commands()->Execute(ID_FILE_RECORD_FORCES);
    EXPECT_FALSE(m_pApp->IsRecording());
    EXPECT_FALSE(m_pFrame->Commands()->Find(ID_FILE_RECORD_FORCES)->isChecked());
    const QString status = m_pFrame->statusBar()->currentMessage();
    EXPECT_TRUE(status.startsWith(QStringLiteral("/nonexistent-folder/forces.csv: cannot write")))
        << status.toStdString();
}

TEST(RecordOption, RecordsFromTheFirstTickAndReplaysToTheSameForces)
{
    const std::string path = TempPath("option.csv");
    {
        // Its own application, not the fixture's, so the option can be set before InitInstance and
        // recording covers the first tick.
        CShaperyDemoApp app;
        app.SetRecordOption(path);
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(app.IsRecording());
        CShaperyDemoView* pView = app.MainFrame()->View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
        // Thirteen moves along row 170, x from 200 to 440 in steps of 20, 10 ms apart.
        for (int x = 200; x < 460; x += 20) {
            const QPointF local(x, 170);
            QMouseEvent move(QEvent::MouseMove, local, pView->mapToGlobal(local), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(pView, &move);
            QTest::qWait(10);
        }
        // A level change partway through, so the replay must follow events as well as ticks.
        app.OnForces(ID_FORCES_MEDIUM);
        QTest::qWait(50);
        // The inner scope ends the application before the file is read, and ExitInstance closes
        // the recording, which is why bEnded holds.
        app.ExitInstance();
    }
    Recording rec;
    std::string message;
    ASSERT_TRUE(RecReadFile(path, &rec, &message)) << message;
    EXPECT_TRUE(rec.bEnded);
    EXPECT_FALSE(rec.header.bEffectsRunning);
    EXPECT_GT(rec.ticks.size(), 50u);
    RecReplayResult result;
    ASSERT_TRUE(RecReplay(rec, &result, &message)) << message;
    // A replay that recomputes the same forces leaves both maximum differences at exactly zero;
    // the tick index only names where a difference was largest.
    EXPECT_EQ(result.aMaxDiff[0], 0.0) << "tick " << result.aMaxTick[0];
    EXPECT_EQ(result.aMaxDiff[1], 0.0) << "tick " << result.aMaxTick[1];
    ::unlink(path.c_str());
}

}  // namespace
