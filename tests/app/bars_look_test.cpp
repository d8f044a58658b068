// How the toolbar and the status bar look, read back from their pixels on
// the offscreen platform: the images sit on the button face in every state
// of a button, a checked button stands out, prompts and the idle text stand
// in one place, and the last pane keeps its gap to the window's edge.

#include "app_fixture.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/tool_bar_style.h"
#include "platform/qt/command_actions.h"
#include "platform/resource_ids.h"

namespace {

QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

std::string Hex(QRgb c) { return QColor(c).name().toStdString(); }

class BarsLook : public StartedApp {
protected:
    QToolButton* Button(UINT nID) const
    {
        return qobject_cast<QToolButton*>(
            m_pFrame->ToolBar()->widgetForAction(m_pFrame->Commands()->Find(nID)));
    }

    // The button as it is drawn now, in button coordinates.
    static QImage Look(QToolButton* pButton)
    {
        return pButton->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Where the 32 x 32 image sits on the button when it is not pressed.
    static QRect ImageRect(QToolButton* pButton)
    {
        const QSize size = pButton->iconSize();
        return QRect(
            QPoint((pButton->width() - size.width()) / 2, (pButton->height() - size.height()) / 2),
            size);
    }

    QColor Face() const { return m_pFrame->palette().color(QPalette::Button); }

    static const CToolBarStyle* Style(QToolButton* pButton)
    {
        return qobject_cast<const CToolBarStyle*>(pButton->style());
    }

    // The status bar as it is drawn now.
    QImage StatusLook() const
    {
        return m_pFrame->statusBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    void ShowPrompt(const QString& tip)
    {
        QStatusTipEvent event(tip);
        QApplication::sendEvent(m_pFrame, &event);
    }
};

int Luminance(QRgb c) { return qGray(c); }

enum class ButtonState { Normal, Hover, Pressed, Checked, CheckedHover };

struct StateCase {
    const char* name;
    ButtonState state;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class ButtonFace : public BarsLook, public ::testing::WithParamInterface<StateCase> {};

// The Forces Off image is a small dot on the strip's light grey: every other
// pixel of it, and the face around it inside the bevel, must be one colour.
TEST_P(ButtonFace, TheImageSitsOnTheFaceWithoutASquare)
{
    QToolButton* pButton = Button(ID_FORCES_OFF);
    ASSERT_NE(pButton, nullptr);
    const ButtonState state = GetParam().state;
    const bool bChecked = state == ButtonState::Checked || state == ButtonState::CheckedHover;
    if (bChecked) {
        m_pApp->OnForces(ID_FORCES_OFF);
        m_pFrame->Commands()->UpdateAll();
        ASSERT_TRUE(pButton->isChecked());
    }
    if (state == ButtonState::Hover || state == ButtonState::CheckedHover) {
        pButton->setAttribute(Qt::WA_UnderMouse, true);
    }
    if (state == ButtonState::Pressed) {
        pButton->setDown(true);
    }
    const QImage look = Look(pButton);
    pButton->setDown(false);
    pButton->setAttribute(Qt::WA_UnderMouse, false);

    // Just inside the bevel, left of the image: the face.
    const QRgb face = Rgb(look, 2, look.height() / 2);
    const QRect image = ImageRect(pButton).adjusted(-1, -1, 1, 1);  // a pressed image moves
    int nOff = 0;
    for (int y = image.top(); y <= image.bottom(); ++y) {
        for (int x = image.left(); x <= image.right(); ++x) {
            const QRgb c = Rgb(look, x, y);
            // The dot is black; anything else is background.
            if (c != 0 && c != face) {
                ++nOff;
            }
        }
    }
    EXPECT_EQ(nOff, 0) << "face " << Hex(face) << ", image corner "
                       << Hex(Rgb(look, image.left() + 1, image.top() + 1));
    if (bChecked) {
        EXPECT_EQ(Hex(face), Hex(Style(pButton)->CheckedFace().rgb()));
    } else {
        EXPECT_EQ(Hex(face), Hex(Face().rgb()));
    }
}

INSTANTIATE_TEST_SUITE_P(States, ButtonFace,
                         ::testing::Values(StateCase{"Normal", ButtonState::Normal},
                                           StateCase{"Hover", ButtonState::Hover},
                                           StateCase{"Pressed", ButtonState::Pressed},
                                           StateCase{"Checked", ButtonState::Checked},
                                           StateCase{"CheckedHover", ButtonState::CheckedHover}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(BarsLook, TheToolbarIsTheButtonFaceBetweenAndAroundTheButtons)
{
    QToolBar* pBar = m_pFrame->ToolBar();
    const QImage look = pBar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QToolButton* pLast = Button(ID_VIEW_CLIPPING);
    ASSERT_NE(pLast, nullptr);
    // Right of the last button, across the bar's height.
    for (int y = 0; y < look.height(); ++y) {
        EXPECT_EQ(Hex(Rgb(look, pLast->geometry().right() + 20, y)), Hex(Face().rgb()))
            << "y " << y;
    }
}

TEST_F(BarsLook, ACheckedButtonIsSunkenOnADarkerFaceAndAHoveredOneRaised)
{
    // Edges and Maximum are checked at start; Minimum is not.
    QToolButton* pChecked = Button(ID_FORCES_MAX);
    QToolButton* pHovered = Button(ID_FORCES_MIN);
    ASSERT_TRUE(pChecked->isChecked());
    ASSERT_FALSE(pHovered->isChecked());
    pHovered->setAttribute(Qt::WA_UnderMouse, true);
    const QImage checked = Look(pChecked);
    const QImage hovered = Look(pHovered);
    pHovered->setAttribute(Qt::WA_UnderMouse, false);

    const int mid = checked.height() / 2;
    const QRgb checkedFace = Rgb(checked, 2, mid);
    const QRgb hoveredFace = Rgb(hovered, 2, mid);
    // Plain at a glance: darker by a clear step in every channel.
    EXPECT_GE(qRed(hoveredFace) - qRed(checkedFace), 20) << Hex(checkedFace) << Hex(hoveredFace);
    EXPECT_GE(qGreen(hoveredFace) - qGreen(checkedFace), 20);
    EXPECT_GE(qBlue(hoveredFace) - qBlue(checkedFace), 20);

    const int right = checked.width() - 1;
    const int bottom = checked.height() - 1;
    // Sunken: dark above and left, light below and right; raised the other way.
    EXPECT_LT(Luminance(Rgb(checked, 0, mid)), Luminance(Rgb(checked, right, mid)));
    EXPECT_LT(Luminance(Rgb(checked, right / 2, 0)), Luminance(Rgb(checked, right / 2, bottom)));
    EXPECT_GT(Luminance(Rgb(hovered, 0, mid)), Luminance(Rgb(hovered, right, mid)));
    EXPECT_GT(Luminance(Rgb(hovered, right / 2, 0)), Luminance(Rgb(hovered, right / 2, bottom)));
}

// A checked button answers the pointer too: its bevel deepens, while its
// face and image stay those of a checked button.
TEST_F(BarsLook, ACheckedButtonShowsWhenThePointerIsOverIt)
{
    QToolButton* pButton = Button(ID_FORCES_MAX);
    ASSERT_TRUE(pButton->isChecked());
    const QImage resting = Look(pButton);
    pButton->setAttribute(Qt::WA_UnderMouse, true);
    const QImage hovered = Look(pButton);
    pButton->setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_EQ(Look(pButton), resting);

    ASSERT_EQ(hovered.size(), resting.size());
    const int mid = resting.height() / 2;
    // The bevel is drawn inside the button's last column and row.
    const int right = resting.width() - 2;
    const int bottom = resting.height() - 2;
    // Just inside the outer bevel: darker above and left, lighter below and
    // right than on the resting button.
    EXPECT_LT(Luminance(Rgb(hovered, 1, mid)), Luminance(Rgb(resting, 1, mid)));
    EXPECT_LT(Luminance(Rgb(hovered, right / 2, 1)), Luminance(Rgb(resting, right / 2, 1)));
    EXPECT_GT(Luminance(Rgb(hovered, right - 1, mid)), Luminance(Rgb(resting, right - 1, mid)));
    EXPECT_GT(Luminance(Rgb(hovered, right / 2, bottom - 1)),
              Luminance(Rgb(resting, right / 2, bottom - 1)));
    // The image and the face around it are as they were.
    const QRect image = ImageRect(pButton).adjusted(-1, -1, 1, 1);
    EXPECT_EQ(hovered.copy(image), resting.copy(image));
}

TEST_F(BarsLook, PromptsAndTheIdleTextStandInOnePlace)
{
    const QImage idle = StatusLook();
    // A prompt reading like the idle text must draw exactly the same pixels.
    ShowPrompt(QStringLiteral("Ready"));
    EXPECT_EQ(StatusLook(), idle);

    ShowPrompt(QStringLiteral("Show demo of shape textures"));
    EXPECT_EQ(m_pFrame->MessagePane()->text(), QStringLiteral("Show demo of shape textures"));
    EXPECT_TRUE(m_pFrame->MessagePane()->isVisible());
    EXPECT_NE(StatusLook(), idle);

    ShowPrompt(QString());
    EXPECT_EQ(m_pFrame->MessagePane()->text(), QStringLiteral("Ready"));
    EXPECT_EQ(StatusLook(), idle);
}

TEST_F(BarsLook, EveryPaneKeepsTheSameGapToTheNextAndTheLastToTheEdge)
{
    QStatusBar* pBar = m_pFrame->statusBar();
    std::vector<QRect> panes;
    for (QLabel* pLabel : pBar->findChildren<QLabel*>()) {
        if (pLabel != m_pFrame->MessagePane()) {
            panes.push_back(pLabel->geometry());
        }
    }
    ASSERT_EQ(panes.size(), 3u);
    std::sort(panes.begin(), panes.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    const int gap = panes[1].left() - panes[0].right() - 1;
    EXPECT_GT(gap, 0);
    EXPECT_EQ(panes[2].left() - panes[1].right() - 1, gap);
    EXPECT_EQ(pBar->width() - panes[2].right() - 1, gap);
    EXPECT_EQ(pBar->mapTo(m_pFrame, QPoint(pBar->width(), 0)).x(), m_pFrame->width());
}

}  // namespace
