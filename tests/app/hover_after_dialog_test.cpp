// A toolbar button's hover and its prompt after a modal dialog: the pointer
// may cross the button while the dialog is up, and the button hears of its
// coming but not of its going; once the dialog closes the button and the
// status bar must show where the pointer really is.

#include "app_fixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <ostream>
#include <string>

#include "platform/qt/command_actions.h"
#include "platform/resource_ids.h"

namespace {

const QString kReady = QStringLiteral("Ready");
const QString kMediumPrompt = QStringLiteral("Set strength of forces to medium level");

enum class Target { OutsideTheWindow, OverTheView, BackOnTheButton };

struct HoverCase {
    const char* name;
    Target target;
};

void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.name; }

class HoverAfterDialog : public StartedApp, public ::testing::WithParamInterface<HoverCase> {
protected:
    QToolButton* Medium() const
    {
        return qobject_cast<QToolButton*>(
            m_pFrame->ToolBar()->widgetForAction(m_pFrame->Commands()->Find(ID_FORCES_MEDIUM)));
    }

    static QImage Look(QWidget* pWidget)
    {
        return pWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Where the pointer goes while the dialog is up, in screen coordinates.
    QPoint TargetPoint(Target target) const
    {
        switch (target) {
        case Target::OutsideTheWindow:
            return m_pFrame->frameGeometry().bottomRight() + QPoint(40, 30);
        case Target::OverTheView:
            return m_pView->mapToGlobal(QPoint(20, 20));
        case Target::BackOnTheButton:
            return Medium()->mapToGlobal(QPoint(4, 5));
        }
        return {};
    }
};

TEST_P(HoverAfterDialog, ShowsWhereThePointerIsOnceTheDialogCloses)
{
    QToolButton* pButton = Medium();
    ASSERT_NE(pButton, nullptr);
    ASSERT_FALSE(pButton->isChecked());
    const QImage resting = Look(pButton);
    ASSERT_EQ(m_pFrame->MessagePane()->text(), kReady);

    QTest::mouseMove(pButton, pButton->rect().center());
    QTRY_VERIFY(pButton->underMouse());
    EXPECT_EQ(m_pFrame->MessagePane()->text(), kMediumPrompt);
    ASSERT_NE(Look(pButton), resting);

    const Target target = GetParam().target;
    const QPoint to = TargetPoint(target);
    ASSERT_TRUE(target != Target::OutsideTheWindow || !m_pFrame->frameGeometry().contains(to));
    bool bSeen = false;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        bSeen = true;
        // The pointer crosses the button on its way: the window system
        // brings the button its Enter, while its Leave, with the dialog up,
        // never reaches it.
        QCursor::setPos(to);
        QApplication::processEvents();
        const QPointF local(3.0, 4.0);
        QEnterEvent enter(local, local, QPointF(pButton->mapToGlobal(local)));
        QApplication::sendEvent(pButton, &enter);
        EXPECT_TRUE(pButton->underMouse());
        EXPECT_EQ(m_pFrame->MessagePane()->text(), kMediumPrompt);
        pDlg->reject();
    });
    m_pFrame->Commands()->Execute(ID_APP_ABOUT);
    ASSERT_TRUE(bSeen);
    QApplication::processEvents();

    if (target == Target::BackOnTheButton) {
        EXPECT_TRUE(pButton->underMouse());
        EXPECT_EQ(m_pFrame->MessagePane()->text(), kMediumPrompt);
        EXPECT_NE(Look(pButton), resting);
    } else {
        EXPECT_FALSE(pButton->underMouse());
        EXPECT_EQ(m_pFrame->MessagePane()->text(), kReady);
        EXPECT_EQ(Look(pButton), resting);
        EXPECT_FALSE(m_pFrame->ToolBar()->underMouse());
        // The window itself is left only when the pointer is outside it.
        EXPECT_EQ(m_pFrame->underMouse(), target == Target::OverTheView);
    }
}

INSTANTIATE_TEST_SUITE_P(PointerWent, HoverAfterDialog,
                         ::testing::Values(HoverCase{"OutsideTheWindow", Target::OutsideTheWindow},
                                           HoverCase{"OverTheView", Target::OverTheView},
                                           HoverCase{"BackOnTheButton", Target::BackOnTheButton}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
