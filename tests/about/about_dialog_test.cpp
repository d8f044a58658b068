/*
 * Checks that the About box built from a dialog template gets the template's caption and its size
 * in dialog units, converted through the font's base units. It also checks that the box creates
 * its seven controls in template order, with matching ids, positions and sizes, and turns the site
 * label into a link fitted to its underlined text. AboutTemplate rebuilds the stored template, so
 * most tests construct CAboutDlg straight from it, while the default-construction tests load the
 * stored resources. RunModal lets a test act on the box from a timer while DoModal blocks, and
 * TearDown fails any test that leaves a top-level window shown.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "about/about_dialog.h"
#include "platform/qt/dialog_resources.h"
#include "platform/resource_ids.h"

namespace {

using Kind = DialogItemTemplate::Kind;

// The About template as the resources hold it, built here so that these
// tests depend on the dialog alone.
DialogTemplate AboutTemplate()
{
    DialogTemplate t;
    t.caption = "About Kestrovan Shapery";
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    t.cx = 224;
    t.cy = 73;
    // Items are in the order the dialog must create them; later tests pick out index 2 as the OK
    // button and index 6 as the "demos from:" label by position.
    t.items = {
        {Kind::Static, IDC_STATIC, "Kestrovan Shapery Demo version 1.2", 40, 7, 119, 10,
         SS_LEFT | SS_NOPREFIX | WS_GROUP},
        {Kind::Static, IDC_STATIC, "Copyright (C) 1999-2026\nKestrovan Inc.\n", 39, 22, 108, 17,
         SS_LEFT | WS_GROUP},
        {Kind::Button, IDOK, "OK", 185, 7, 32, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
        {Kind::Icon, IDC_STATIC, "128", 7, 7, 21, 20, SS_ICON},
        {Kind::Static, IDC_LINK, "www.kestrovan.example", 87, 53, 86, 12, SS_LEFT | WS_GROUP},
        {Kind::Static, IDC_STATIC, "Download the latest Kestrovan software and", 40, 44, 142, 8,
         SS_LEFT | WS_GROUP},
        {Kind::Static, IDC_STATIC, "demos from:", 40, 53, 39, 12, SS_LEFT | WS_GROUP},
    };
    return t;
}

// The full address the link opens and shows as its tooltip, while the link's text stays the
// template's shorter form.
const QString kSiteUrl = QStringLiteral("http://www.kestrovan.example/");

class AboutDialogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Runs after every test: a box still shown means a modal loop or a close path did not
        // finish, which would also carry over into the next test.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(w->isVisible()) << "left-over window " << w->metaObject()->className();
        }
    }

    // Runs `act` on the box once it is up, while DoModal runs.
    static int RunModal(CAboutDlg& dlg, const std::function<void(QDialog&)>& act)
    {
        // The timer is started before DoModal, so its ticks fire inside the modal event loop. A
        // tick does nothing until the box is the active modal widget and visible, then stops the
        // timer so that act runs exactly once.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &dlg, [&] {
            if (QApplication::activeModalWidget() != &dlg || !dlg.isVisible()) {
                return;
            }
            poll.stop();
            act(dlg);
        });
        poll.start();
        // Returns DoModal's result, which the close tests compare with IDOK or IDCANCEL.
        return dlg.DoModal();
    }
};

TEST_F(AboutDialogTest, HasTheTemplatesCaptionSizeAndSevenControlsInOrder)
{
    const DialogTemplate t = AboutTemplate();
    CAboutDlg dlg(t, kSiteUrl);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Kestrovan Shapery"));

    const QSize base = dlg.BaseUnits();
    ASSERT_GT(base.width(), 0);
    ASSERT_GT(base.height(), 0);
    // The expected size is the template's 224 by 73 dialog units converted with the measured base
    // units, so the check holds for whatever font metrics the platform gives.
    EXPECT_EQ(dlg.size(), shapery::about::DialogUnitsToPixels(base, 0, 0, 224, 73).size());

    const auto& controls = dlg.Controls();
    ASSERT_EQ(controls.size(), 7);
    // Controls() holds one widget per template item in the same order, so item i describes widget
    // i.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const DialogItemTemplate& item = t.items[static_cast<size_t>(i)];
        QWidget* w = controls[i];
        SCOPED_TRACE(item.text);
        EXPECT_EQ(w->parentWidget(), &dlg);
        EXPECT_EQ(w->property("controlId").toInt(), item.id);
        const QRect rc =
            shapery::about::DialogUnitsToPixels(base, item.x, item.y, item.cx, item.cy);
        EXPECT_EQ(w->pos(), rc.topLeft());
        switch (item.kind) {
        case Kind::Button: {
            auto* button = qobject_cast<QPushButton*>(w);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QStringLiteral("OK"));
            EXPECT_TRUE(button->isDefault());
            // The button keeps the converted rectangle exactly, unlike the labels below, which may
            // be widened.
            EXPECT_EQ(w->size(), rc.size());
            break;
        }
        case Kind::Icon:
            EXPECT_NE(qobject_cast<QLabel*>(w), nullptr);
            break;
        case Kind::Static: {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromStdString(item.text));
            // The link is left out because attaching refits it to its text; its own test covers
            // that.
            if (item.id != IDC_LINK) {
                // The template's box, widened only as far as a line of text
                // in the substitute font needs, so no line breaks early.
                int widest = 0;
                for (const QString& line : label->text().split(QLatin1Char('\n'))) {
                    widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
                }
                EXPECT_EQ(w->height(), rc.height());
                EXPECT_EQ(w->width(), std::max(rc.width(), widest));
            }
            break;
        }
        }
    }
    // Drawing order follows the template.
    QList<QWidget*> children;
    // Only widgets listed in Controls() are kept, so other child objects do not disturb the
    // comparison of order.
    for (QObject* o : dlg.children()) {
        if (auto* w = qobject_cast<QWidget*>(o); w && controls.contains(w)) {
            children.append(w);
        }
    }
    EXPECT_EQ(children, controls);
}

TEST_F(AboutDialogTest, LinkShowsTheShortFormAndOpensTheFullAddress)
{
    CAboutDlg dlg(AboutTemplate(), kSiteUrl);
    CLinkLabel& link = dlg.LinkLabel();
    EXPECT_TRUE(link.IsWindow());
    EXPECT_EQ(link.text(), QStringLiteral("www.kestrovan.example"));
    EXPECT_EQ(link.GetTarget(), kSiteUrl);
    EXPECT_EQ(link.toolTip(), kSiteUrl);
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    EXPECT_FALSE(link.GetFollowed());
    EXPECT_EQ(link.CurrentTextColor(), link.LinkColor());
}

TEST_F(AboutDialogTest, LinkSitsOnTheLineOfDemosFromAndIsAsWideAsItsText)
{
    CAboutDlg dlg(AboutTemplate(), kSiteUrl);
    const CLinkLabel& link = dlg.LinkLabel();
    QWidget* demosFrom = dlg.Controls().at(6);
    ASSERT_EQ(qobject_cast<QLabel*>(demosFrom)->text(), QStringLiteral("demos from:"));

    EXPECT_EQ(link.y(), demosFrom->y());
    // With a zero size the conversion yields just the template's top-left at 87,53 dialog units:
    // the link keeps its template position while its size changes.
    EXPECT_EQ(link.pos(),
              shapery::about::DialogUnitsToPixels(dlg.BaseUnits(), 87, 53, 0, 0).topLeft());
    // Right of "demos from:", not over it.
    EXPECT_GE(link.x(), demosFrom->x() + demosFrom->width());

    // The link draws in the dialog font with underline set, so its width and height are measured
    // in that font.
    QFont underlined = dlg.font();
    underlined.setUnderline(true);
    const QFontMetrics fm(underlined, &link);
    EXPECT_EQ(link.width(), fm.horizontalAdvance(QStringLiteral("www.kestrovan.example")));
    EXPECT_EQ(link.height(), fm.height());
}

TEST_F(AboutDialogTest, OpensCentredOverItsOwnerWithFocusOnOk)
{
    QWidget owner;
    // The owner is placed at a known spot; the centring checks below allow one pixel for rounding
    // of halved sizes.
    owner.setGeometry(120, 90, 600, 420);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    CAboutDlg dlg(AboutTemplate(), kSiteUrl, &owner);
    QPoint centre, ownerCentre;
    QWidget* focus = nullptr;
    RunModal(dlg, [&](QDialog& d) {
        centre = d.frameGeometry().center();
        ownerCentre = owner.frameGeometry().center();
        focus = d.focusWidget();
        d.accept();
    });
    EXPECT_LE(std::abs(centre.x() - ownerCentre.x()), 1);
    EXPECT_LE(std::abs(centre.y() - ownerCentre.y()), 1);
    // Index 2 is the OK button in template order.
    EXPECT_EQ(focus, dlg.Controls().at(2));
    owner.hide();
}

struct CloseCase {
    const char* name;
    std::function<void(QDialog&)> close;
    int expected;
};

TEST_F(AboutDialogTest, OkEnterEscapeAndTheCloseBoxEndIt)
{
    // Return and Enter both go to the default button and accept; Escape and closing the window
    // reject the box.
    const CloseCase cases[] = {
        {"Return", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, IDOK},
        {"Enter", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Enter); }, IDOK},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL},
        {"CloseBox", [](QDialog& d) { d.close(); }, IDCANCEL},
        {"OkButton", [](QDialog& d) { d.findChild<QPushButton*>()->click(); }, IDOK},
    };
    for (const CloseCase& c : cases) {
        // A fresh box for each case, since each case ends the modal loop of its box.
        CAboutDlg dlg(AboutTemplate(), kSiteUrl);
        EXPECT_EQ(RunModal(dlg, c.close), c.expected) << c.name;
        EXPECT_FALSE(dlg.isVisible()) << c.name;
    }
}

TEST_F(AboutDialogTest, DefaultConstructionUsesTheStoredTemplateAndAddress)
{
    DialogTemplate stored;
    // Reads the same stored template and settings the default constructor uses, and stops early if
    // the resources are missing rather than failing later in the dialog checks.
    ASSERT_TRUE(LoadDialogTemplate(IDD_ABOUTBOX, &stored));
    const QString url = LoadResSetting(QStringLiteral("makerSiteUrl"));
    ASSERT_FALSE(url.isEmpty());

    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Kestrovan Shapery"));
    EXPECT_EQ(dlg.Controls().size(), 7);
    // The shown link text comes from a different setting than the address, which goes to the
    // tooltip.
    EXPECT_EQ(dlg.LinkLabel().text(), LoadResSetting(QStringLiteral("makerSiteText")));
    EXPECT_EQ(dlg.LinkLabel().toolTip(), url);
}

TEST_F(AboutDialogTest, EveryBoxSharesTheOneLoadedIcon)
{
    // A new icon per box would add its pixmaps to Qt's cache each time.
    CAboutDlg first;
    CAboutDlg second;
    ASSERT_FALSE(first.windowIcon().isNull());
    // Equal cache keys mean both boxes hold the same icon data rather than two separate loads of
    // it.
    EXPECT_EQ(first.windowIcon().cacheKey(), second.windowIcon().cacheKey());
}

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    };
    // For example, 224*6/4 is exactly 336, 87*7/4 = 152.25 gives 152, and 3*1/2 = 1.5 rounds to 2
    // while -1.5 rounds to -2, whichever operand carries the sign; a zero divisor gives -1.
    const Case cases[] = {
        {224, 6, 4, 336}, {87, 7, 4, 152}, {53, 13, 8, 86}, {3, 1, 2, 2}, {-3, 1, 2, -2},
        {3, -1, 2, -2},   {3, 1, -2, -2},  {5, 1, 0, -1},   {0, 9, 4, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shapery::about::MulDiv(c.a, c.b, c.c), c.expected)
            << c.a << "*" << c.b << "/" << c.c;
    }
}

}  // namespace
