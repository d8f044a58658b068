/*
 * Tests CLinkLabel, the static text that a dialog turns into a clickable link. Attaching through
 * SubclassWindow adds SS_NOTIFY, an underlined copy of the dialog font, a hand cursor and a
 * tooltip, and fits the label to its text according to its alignment bits. ScriptedLinkLabel
 * replaces opening, beeping and the error box with recordings, so clicks stay inside the process.
 * LinkLabelTest hosts the label in a window whose font comes from a template's face and size. The
 * state tests drive real pointer moves to check hover, the mouse grab that hover takes, and the
 * link, hover and followed colours, both as state and as drawn pixels.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <ostream>
#include <vector>

#include "about/about_dialog.h"
#include "about/link_label.h"
#include "platform/qt/qt_conversions.h"

namespace {

// Only the font fields matter here: DialogFont needs the face and size, and everything else stays
// default.
DialogTemplate FontOnlyTemplate()
{
    DialogTemplate t;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    return t;
}

// A label whose opening attempts are scripted and whose beep and error box
// are only recorded, so that clicks never start a browser or block.
class ScriptedLinkLabel : public CLinkLabel {
public:
    using CLinkLabel::CLinkLabel;

    // Records each target and returns the scripted result instead of opening anything; in these
    // tests 42 counts as success, while 2 and exactly 32 count as failures.
    int OpenTarget(const QString& target, int) override
    {
        openedTargets.push_back(target);
        return nextResult;
    }

    // Starts at a succeeding result, so a click follows the link unless a test sets a failing one.
    int nextResult = 42;
    std::vector<QString> openedTargets;
    std::vector<QString> events;  // "beep" and "error <code>", in order

protected:
    void Beep() override { events.push_back(QStringLiteral("beep")); }
    void ShowOpenError(int nError) override
    {
        events.push_back(QStringLiteral("error %1").arg(nError));
    }
};

// A shown window with one label in it, as a dialog holds its static text.
class LinkLabelTest : public ::testing::Test {
protected:
    // The host is not shown here; only the state tests show it, since fitting and defaulting need
    // no window on screen. The label is owned by the host and is destroyed with it.
    void SetUp() override
    {
        host_ = std::make_unique<QWidget>();
        host_->setFont(shapery::about::DialogFont(FontOnlyTemplate()));
        host_->setGeometry(50, 50, 400, 200);
        label_ = new ScriptedLinkLabel(host_.get());
    }

    void TearDown() override
    {
        // Destroying the host takes the label with it, so the check below catches only other
        // windows left shown, such as an error box that was never closed.
        host_.reset();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(w->isVisible()) << "left-over window " << w->metaObject()->className();
        }
    }

    // Text, geometry and style are set before SubclassWindow, because attaching is what fits the
    // label and sets its tooltip; setting them afterwards would leave the label unfitted.
    void Attach(const QString& text, const QRect& rect, DWORD style)
    {
        label_->setText(text);
        label_->setGeometry(rect);
        label_->SetStyle(style);
        label_->SubclassWindow();
    }

    void ShowHost()
    {
        host_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    }

    // Real pointer motion to a point of the host. Each call must use a point
    // not used before, since Qt drops a move to the position it last saw.
    void MoveTo(QPoint hostPos)
    {
        QTest::mouseMove(host_.get(), hostPos);
        QCoreApplication::processEvents();
    }

    // Two pixels in from the fitted top-left lands on the text, and dx lets each call produce a
    // point not used before, as MoveTo requires.
    QPoint InsideLabel(int dx) const { return label_->geometry().topLeft() + QPoint(2 + dx, 2); }

    // Measured in the link font rather than the host's, since the underlined font is what the
    // label is fitted to.
    QSize TextSize() const
    {
        const QFontMetrics fm(label_->LinkFont(), label_);
        return QSize(fm.horizontalAdvance(label_->text()), fm.height());
    }

    // True when some pixel of the label is drawn exactly in `cr` (the
    // underline is a solid run in the text colour).
    bool DrawnIn(COLORREF cr) const
    {
        // Only the RGB bits are compared, so the alpha channel of the grabbed image does not
        // matter.
        const QImage image = label_->grab().toImage();
        const QRgb wanted = ToQColor(cr).rgb();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFFu) == (wanted & 0xFFFFFFu)) {
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<QWidget> host_;
    ScriptedLinkLabel* label_ = nullptr;
};

// --- attaching ----------------------------------------------------------------

TEST_F(LinkLabelTest, AttachingAddsNotifyKeepsOtherBitsAndUnderlinesTheDialogFont)
{
    // SS_RIGHT shows that an alignment bit other than left survives, alongside WS_GROUP and
    // SS_NOPREFIX.
    Attach(QStringLiteral("www.kestrovan.example"), QRect(10, 10, 100, 20),
           SS_RIGHT | WS_GROUP | SS_NOPREFIX);
    EXPECT_EQ(label_->GetStyle(), SS_RIGHT | WS_GROUP | SS_NOPREFIX | SS_NOTIFY);
    EXPECT_TRUE(label_->LinkFont().underline());
    EXPECT_EQ(label_->LinkFont().family(), host_->font().family());
    EXPECT_EQ(label_->LinkFont().pointSize(), host_->font().pointSize());
    EXPECT_EQ(label_->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label_->toolTip(), QStringLiteral("www.kestrovan.example"));
}

struct DefaultingCase {
    const char* templateText;
    const char* targetBefore;  // nullptr: SetTarget not called before attaching
    const char* shownText;
    const char* target;
};

TEST_F(LinkLabelTest, TextAndTargetDefaultToEachOther)
{
    // Empty text takes the target, a missing target takes the text, and with both set they stay
    // apart; in every case the tooltip shows the target.
    const DefaultingCase cases[] = {
        {"www.a.example", nullptr, "www.a.example", "www.a.example"},
        {"", "http://b.example/", "http://b.example/", "http://b.example/"},
        {"www.c.example", "http://c.example/", "www.c.example", "http://c.example/"},
    };
    for (const DefaultingCase& c : cases) {
        // A separate label per case on the stack, parented to the host; its destructor removes it
        // from the host before the next case.
        ScriptedLinkLabel label(host_.get());
        if (c.targetBefore) {
            label.SetTarget(QString::fromUtf8(c.targetBefore));
        }
        label.setText(QString::fromUtf8(c.templateText));
        label.setGeometry(0, 0, 80, 20);
        label.SubclassWindow();
        EXPECT_EQ(label.text(), QString::fromUtf8(c.shownText)) << c.templateText;
        EXPECT_EQ(label.GetTarget(), QString::fromUtf8(c.target)) << c.templateText;
        EXPECT_EQ(label.toolTip(), QString::fromUtf8(c.target)) << c.templateText;
    }
}

TEST_F(LinkLabelTest, SetTargetBeforeAttachingOnlyStoresIt)
{
    label_->setText(QStringLiteral("shown"));
    label_->setGeometry(5, 6, 300, 40);
    label_->SetTarget(QStringLiteral("http://x.example/"));
    EXPECT_EQ(label_->geometry(), QRect(5, 6, 300, 40));
    EXPECT_TRUE(label_->toolTip().isEmpty());
}

TEST_F(LinkLabelTest, SetTargetAfterAttachingRetitlesTheTooltipAndKeepsTheFit)
{
    Attach(QStringLiteral("www.kestrovan.example"), QRect(20, 30, 200, 40), SS_LEFT);
    // The fit is captured after attaching, so the check shows that SetTarget does not refit the
    // label to the longer address.
    const QRect fitted = label_->geometry();
    label_->SetTarget(QStringLiteral("http://www.kestrovan.example/"));
    EXPECT_EQ(label_->toolTip(), QStringLiteral("http://www.kestrovan.example/"));
    EXPECT_EQ(label_->text(), QStringLiteral("www.kestrovan.example"));
    EXPECT_EQ(label_->geometry(), fitted);
}

// --- fitting --------------------------------------------------------------------

// Template sizes are the text's size plus dw, dh; the expectation is the
// fitted rectangle's offset from the template's top-left and its size
// relative to the text.
struct FitCase {
    const char* name;
    DWORD style;
    int dw, dh;
    int expDx, expDy, expDw, expDh;
};

// Left alignment keeps the top-left and takes the text's size. Right alignment keeps the right
// edge, so dw 25 moves x by 25. Centring moves each horizontal edge in by dw/2 truncated toward
// zero: dw 3 moves both edges by 1, leaving the text width plus 1, and dw -3 moves both out by 1,
// giving the text width minus 1. SS_CENTERIMAGE applies the same rule vertically, so dh 5 gives dy
// 2 and a height of the text's plus 1.
constexpr FitCase kFits[] = {
    {"LeftWider", SS_LEFT, 40, 6, 0, 0, 0, 0},
    {"LeftExact", SS_LEFT, 0, 0, 0, 0, 0, 0},
    {"LeftNarrowerAndShorter", SS_LEFT, -15, -4, 0, 0, 0, 0},
    {"LeftOtherBitsIgnored", SS_LEFT | WS_GROUP | SS_NOPREFIX, 9, 9, 0, 0, 0, 0},
    {"CentreEvenWider", SS_CENTER, 10, 0, 5, 0, 0, 0},
    {"CentreOnePixelWider", SS_CENTER, 1, 0, 0, 0, 1, 0},
    {"CentreOnePixelNarrower", SS_CENTER, -1, 0, 0, 0, -1, 0},
    {"CentreThreeWider", SS_CENTER, 3, 0, 1, 0, 1, 0},
    {"CentreThreeNarrower", SS_CENTER, -3, 0, -1, 0, -1, 0},
    {"Right", SS_RIGHT, 25, 3, 25, 0, 0, 0},
    {"RightNarrower", SS_RIGHT, -7, 3, -7, 0, 0, 0},
    {"CentreImageTaller", SS_CENTERIMAGE, 12, 5, 0, 2, 0, 1},
    {"CentreImageShorter", SS_CENTERIMAGE, 12, -5, 0, -2, 0, -1},
    {"CentreImageEven", SS_CENTERIMAGE, 0, 8, 0, 4, 0, 0},
    {"CentreBoth", SS_CENTER | SS_CENTERIMAGE, 7, -3, 3, -1, 1, -1},
};

// Names the case in gtest output instead of printing its bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitToTextTest : public LinkLabelTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitToTextTest, ResizesByTheAlignmentRules)
{
    const FitCase& c = GetParam();
    // Measure the text in the underlined font first, then build the
    // template around it.
    ScriptedLinkLabel probe(host_.get());
    probe.setText(QStringLiteral("www.kestrovan.example"));
    probe.SubclassWindow();
    const QFontMetrics fm(probe.LinkFont(), &probe);
    const QSize text(fm.horizontalAdvance(probe.text()), fm.height());
    // The narrowest case subtracts 15 pixels and the shortest subtracts 5, so these bounds keep
    // every template size positive.
    ASSERT_GT(text.width(), 20);

    const QPoint origin(60, 70);
    ASSERT_GT(text.height(), 5);
    const QSize templ(text.width() + c.dw, text.height() + c.dh);
    Attach(QStringLiteral("www.kestrovan.example"), QRect(origin, templ), c.style);
    // Confirms that the attached label measures the same as the probe, so a mismatch shows up here
    // rather than as a wrong fit.
    ASSERT_EQ(TextSize(), text);

    EXPECT_EQ(label_->geometry(), QRect(origin + QPoint(c.expDx, c.expDy),
                                        QSize(text.width() + c.expDw, text.height() + c.expDh)));
}

// Names each instance after its case, so a failure reads as, for example, the CentreBoth instance.
INSTANTIATE_TEST_SUITE_P(Rules, FitToTextTest, ::testing::ValuesIn(kFits),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// --- colours and hover ----------------------------------------------------------

class LinkLabelStates : public LinkLabelTest {
protected:
    void SetUp() override
    {
        // Every state test starts attached, targeted and shown, with the pointer parked away from
        // the label, so hover begins off.
        LinkLabelTest::SetUp();
        Attach(QStringLiteral("www.kestrovan.example"), QRect(40, 40, 200, 30), SS_LEFT);
        label_->SetTarget(QStringLiteral("http://www.kestrovan.example/"));
        ShowHost();
        MoveTo(QPoint(5, 150));  // start away from the label
        ASSERT_FALSE(label_->IsHovering());
    }
};

TEST_F(LinkLabelStates, StartsInTheLinkColoursOfTheClassicBrowser)
{
    EXPECT_EQ(label_->LinkColor(), RGB(0, 0, 238));
    EXPECT_EQ(label_->FollowedColor(), RGB(85, 26, 139));
    // The link and followed colours are fixed values, while the hover colour follows the
    // application palette's highlight.
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    EXPECT_EQ(ToQColor(label_->HoverColor()).rgb(), highlight.rgb());
    EXPECT_EQ(label_->CurrentTextColor(), label_->LinkColor());
    EXPECT_TRUE(DrawnIn(label_->LinkColor()));
}

TEST_F(LinkLabelStates, HoverLightsTheLabelAndLeavingRestoresIt)
{
    MoveTo(InsideLabel(0));
    EXPECT_TRUE(label_->IsHovering());
    // Hover takes a mouse grab, so the label still receives the move that leaves it.
    EXPECT_EQ(QWidget::mouseGrabber(), label_);
    EXPECT_EQ(label_->CurrentTextColor(), label_->HoverColor());
    EXPECT_TRUE(DrawnIn(label_->HoverColor()));

    // A second, distinct point inside the label keeps both the hover and the grab.
    MoveTo(InsideLabel(5));
    EXPECT_TRUE(label_->IsHovering());
    EXPECT_EQ(QWidget::mouseGrabber(), label_);

    // Outside the label but inside its window: the grab brings the move here.
    MoveTo(QPoint(300, 150));
    EXPECT_FALSE(label_->IsHovering());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(label_->CurrentTextColor(), label_->LinkColor());
    EXPECT_TRUE(DrawnIn(label_->LinkColor()));
}

TEST_F(LinkLabelStates, SuccessfulClickShowsFollowedOnlyAfterLeaving)
{
    MoveTo(InsideLabel(1));
    // The click lands at label-local 3,3, on the text.
    QTest::mouseClick(label_, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(label_->openedTargets.size(), 1u);
    EXPECT_EQ(label_->openedTargets[0], QStringLiteral("http://www.kestrovan.example/"));
    EXPECT_TRUE(label_->GetFollowed());
    EXPECT_TRUE(label_->events.empty());
    // Still under the pointer: hover wins.
    EXPECT_TRUE(label_->IsHovering());
    EXPECT_EQ(label_->CurrentTextColor(), label_->HoverColor());

    MoveTo(QPoint(310, 160));
    // Once the pointer leaves, the followed colour replaces the plain link colour.
    EXPECT_EQ(label_->CurrentTextColor(), label_->FollowedColor());
    EXPECT_TRUE(DrawnIn(label_->FollowedColor()));
}

TEST_F(LinkLabelStates, FailedClickClearsFollowedBeepsThenReports)
{
    // Setting followed beforehand shows that a failure clears it, rather than merely not setting
    // it.
    label_->SetFollowed(TRUE);
    MoveTo(InsideLabel(2));
    // 2 is a failing result; the beep must come before the error report.
    label_->nextResult = 2;
    QTest::mouseClick(label_, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(label_->GetFollowed());
    EXPECT_EQ(label_->events,
              (std::vector<QString>{QStringLiteral("beep"), QStringLiteral("error 2")}));
    // The error box takes the pointer: the label lets go of it and of its
    // hover colour rather than steering the box's clicks to itself.
    EXPECT_FALSE(label_->IsHovering());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(label_->CurrentTextColor(), label_->LinkColor());

    // The label stays usable: the next click tries again.
    label_->nextResult = 42;
    QTest::mouseClick(label_, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(label_->openedTargets.size(), 2u);
    EXPECT_TRUE(label_->GetFollowed());
}

TEST_F(LinkLabelStates, ResultOfExactly32IsAFailure)
{
    // The boundary case: 32 itself fails, while the default 42 succeeds.
    label_->nextResult = 32;
    QTest::mouseClick(label_, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(label_->GetFollowed());
    EXPECT_EQ(label_->events.back(), QStringLiteral("error 32"));
}

TEST_F(LinkLabelStates, ClickOutsideTheTextOpensNothing)
{
    MoveTo(InsideLabel(3));
    ASSERT_EQ(QWidget::mouseGrabber(), label_);
    // While the label holds the grab, a press elsewhere comes to it too.
    QTest::mouseClick(label_, Qt::LeftButton, {}, QPoint(-20, 80));
    EXPECT_TRUE(label_->openedTargets.empty());
}

TEST_F(LinkLabelStates, HidingTheLabelReleasesTheGrab)
{
    MoveTo(InsideLabel(4));
    ASSERT_EQ(QWidget::mouseGrabber(), label_);
    // Hiding the host hides the label too, which must give up the grab so the pointer is not left
    // captured by a hidden widget.
    host_->hide();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(label_->IsHovering());
}

// The real error box: checked while it is up, then closed with its button.
class OpenErrorBoxLabel : public CLinkLabel {
public:
    using CLinkLabel::CLinkLabel;
    // Fails on every click, so the real error box appears; only the beep is replaced.
    int OpenTarget(const QString&, int) override { return 26; }
    int beeps = 0;

protected:
    void Beep() override { ++beeps; }
};

TEST(LinkLabelErrorBox, IsAWarningWithOneOkButtonAndTheTitleCaption)
{
    QWidget host;
    host.setGeometry(50, 50, 300, 100);
    auto* label = new OpenErrorBoxLabel(&host);
    label->setText(QStringLiteral("www.kestrovan.example"));
    label->SubclassWindow();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool seen = false;
    // Polls until the box is up, as it only appears inside the click.
    QTimer poll;
    poll.setInterval(5);
    // The timer is tied to the host and runs inside the box's modal loop, where it reads the box
    // and then closes it so that the click can return.
    QObject::connect(&poll, &QTimer::timeout, &host, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        poll.stop();
        seen = true;
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        // Closing through the OK button also proves the box has that button.
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    // The click blocks in the box's loop until the timer closes it, so seen is already set when it
    // returns.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));

    ASSERT_TRUE(seen);
    EXPECT_EQ(label->beeps, 1);
    // No target was set, so the target defaulted to the shown text, which is what the message
    // quotes after its heading.
    EXPECT_EQ(text,
              QStringLiteral("Unable to open hyperlink:\n\nwww.kestrovan.example\n\nA sharing "
                             "violation occurred. "));
    EXPECT_EQ(caption, QStringLiteral("ShaperyDemo"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

}  // namespace
