// The frame hides the system cursor over the view and shows it elsewhere;
// hides and shows must pair up on Qt's override-cursor stack, or the cursor
// stays blank for good or an unrelated override cursor is lost.

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <ostream>
#include <vector>

#include "platform/qt/cursor_visibility.h"

namespace {

class CursorVisibilityTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCursorDisplayCount(); }
    void TearDown() override
    {
        ResetCursorDisplayCount();
        while (QGuiApplication::overrideCursor() != nullptr) {
            ADD_FAILURE() << "override cursor left on the stack";
            QGuiApplication::restoreOverrideCursor();
        }
    }

    static bool BlankOnTop()
    {
        const QCursor* top = QGuiApplication::overrideCursor();
        return top != nullptr && top->shape() == Qt::BlankCursor;
    }
};

struct Step {
    BOOL show;
    int count;    // returned, and read back
    bool hidden;  // blank override cursor on top afterwards
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    friend std::ostream& operator<<(std::ostream& os, const SequenceCase& c)
    {
        return os << c.name;
    }
};

class CursorSequenceTest : public CursorVisibilityTest,
                           public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(CursorSequenceTest, CountsAndHidesWhileBelowZero)
{
    const SequenceCase& c = GetParam();
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i);
        EXPECT_EQ(ShowCursor(s.show), s.count);
        EXPECT_EQ(CursorDisplayCount(), s.count);
        EXPECT_EQ(BlankOnTop(), s.hidden);
        EXPECT_EQ(QGuiApplication::overrideCursor() != nullptr, s.hidden);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CursorSequenceTest,
    ::testing::Values(
        SequenceCase{"hide then show", {{FALSE, -1, true}, {TRUE, 0, false}}},
        SequenceCase{"show first keeps it shown through one hide",
                     {{TRUE, 1, false}, {FALSE, 0, false}, {FALSE, -1, true}, {TRUE, 0, false}}},
        SequenceCase{"nested hides need as many shows",
                     {{FALSE, -1, true}, {FALSE, -2, true}, {TRUE, -1, true}, {TRUE, 0, false}}},
        SequenceCase{"extra shows",
                     {{TRUE, 1, false}, {TRUE, 2, false}, {FALSE, 1, false}, {FALSE, 0, false}}}));

TEST_F(CursorVisibilityTest, OnlyItsOwnOverrideCursorIsPopped)
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ShowCursor(FALSE);
    ShowCursor(FALSE);
    EXPECT_TRUE(BlankOnTop());
    ShowCursor(TRUE);
    ShowCursor(TRUE);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
}

TEST_F(CursorVisibilityTest, MatchedHidesAndShowsLeaveNothingBehind)
{
    // The frame hides on entering the view and shows on leaving, many times.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(ShowCursor(FALSE), -1);
        ASSERT_TRUE(BlankOnTop());
        ASSERT_EQ(ShowCursor(TRUE), 0);
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(CursorVisibilityTest, ResetShowsTheCursorAgain)
{
    ShowCursor(FALSE);
    ShowCursor(FALSE);
    ResetCursorDisplayCount();
    EXPECT_EQ(CursorDisplayCount(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // And counting starts afresh.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_TRUE(BlankOnTop());
}

}  // namespace
