// Menu 128 and accelerator table 128 against the program's tables, and the
// menu bar that the shell builds from the template.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>

#include <map>
#include <memory>

#include "platform/qt/accel_resources.h"
#include "platform/qt/menu_resources.h"
#include "platform/qt/string_resources.h"
#include "platform/resource_ids.h"
#include "test_support.h"

namespace {

// One top-level pop-up of the main menu, in menu order.
struct PopupRow {
    const char* text;
    const char* mnemonic;  // as QKeySequence::mnemonic reports it; "" for none
};

// Forces carries no '&', so no mnemonic is expected for it.
constexpr PopupRow kPopups[] = {
    {"&File", "Alt+F"}, {"&Edit", "Alt+E"}, {"Forces", ""}, {"&View", "Alt+V"}, {"&Help", "Alt+H"},
};

// One entry inside a pop-up; popup indexes kPopups. A row with neither text nor placeholder is a
// separator, and separators and placeholders carry id 0.
struct ItemRow {
    int popup;
    const char* text;  // nullptr for a separator or a placeholder
    UINT id;
    bool checked;
    const char* placeholder = nullptr;  // the place the program fills with its own items
};

// The expected main menu in order. Text after a tab is kept as part of the item text; Maximum and
// Cursor Clipping are the only rows expected checked.
constexpr ItemRow kItems[] = {
    {0, "&Open Scene...\tCtrl+O", ID_FILE_OPEN, false},
    {0, "Save Scene &As...", ID_FILE_SAVE_AS, false},
    {0, "&Record Forces...", ID_FILE_RECORD_FORCES, false},
    {0, nullptr, 0, false},
    {0, "E&xit", ID_APP_EXIT, false},
    {1, "&Undo\tCtrl+Z", ID_EDIT_UNDO, false},
    {1, nullptr, 0, false},
    {1, "Cu&t\tCtrl+X", ID_EDIT_CUT, false},
    {1, "&Copy\tCtrl+C", ID_EDIT_COPY, false},
    {1, "&Paste\tCtrl+V", ID_EDIT_PASTE, false},
    {2, "Off", ID_FORCES_OFF, false},
    {2, "Minimum", ID_FORCES_MIN, false},
    {2, "Weak", ID_FORCES_WEAK, false},
    {2, "Medium", ID_FORCES_MEDIUM, false},
    {2, "Maximum", ID_FORCES_MAX, true},
    {2, nullptr, 0, false},
    {2, "&Device...", ID_FORCES_DEVICE, false},
    {3, nullptr, 0, false, "scenes"},
    {3, nullptr, 0, false},
    {3, "&Toolbar", ID_VIEW_TOOLBAR, false},
    {3, "&Status Bar", ID_VIEW_STATUS_BAR, false},
    {3, nullptr, 0, false},
    {3, "Cursor Clipping", ID_VIEW_CLIPPING, true},
    {3, "Force &Overlay", ID_VIEW_FORCE_OVERLAY, false},
    {3, "Force &Plot", ID_VIEW_FORCE_PLOT, false},
    {4, "&About Kestrovan Shapery...", ID_APP_ABOUT, false},
};

// Picks the rows of one pop-up in table order; with bPlaceholders false it drops placeholder rows,
// which the built menu bar does not show.
std::vector<ItemRow> RowsOf(int popup, bool bPlaceholders = true)
{
    std::vector<ItemRow> rows;
    for (const ItemRow& row : kItems) {
        if (row.popup == popup && (bPlaceholders || row.placeholder == nullptr)) {
            rows.push_back(row);
        }
    }
    return rows;
}

TEST(MenuTemplate, MatchesTheTableItemByItem)
{
    MenuTemplate menu;
    ASSERT_TRUE(LoadMenuTemplate(IDR_MAINFRAME, &menu));
    ASSERT_EQ(menu.items.size(), std::size(kPopups));
    for (std::size_t p = 0; p < std::size(kPopups); ++p) {
        const MenuItemTemplate& popup = menu.items[p];
        SCOPED_TRACE(kPopups[p].text);
        EXPECT_TRUE(popup.isPopup);
        EXPECT_EQ(popup.text, QString::fromUtf8(kPopups[p].text));
        // QKeySequence::mnemonic reads the letter after '&' and reports it as an Alt chord, so
        // "&File" gives Alt+F and "Forces" gives an empty sequence.
        EXPECT_EQ(QKeySequence::mnemonic(popup.text).toString(QKeySequence::PortableText),
                  QString::fromUtf8(kPopups[p].mnemonic));
        const std::vector<ItemRow> rows = RowsOf(static_cast<int>(p));
        ASSERT_EQ(popup.children.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const MenuItemTemplate& item = popup.children[i];
            SCOPED_TRACE(i);
            EXPECT_FALSE(item.isPopup);
            EXPECT_EQ(item.placeholder,
                      rows[i].placeholder ? QString::fromUtf8(rows[i].placeholder) : QString());
            // A template item is a separator exactly when the row has neither text nor
            // placeholder.
            EXPECT_EQ(item.separator, rows[i].text == nullptr && rows[i].placeholder == nullptr);
            EXPECT_EQ(item.text, rows[i].text ? QString::fromUtf8(rows[i].text) : QString());
            EXPECT_EQ(item.id, rows[i].id);
            EXPECT_EQ(item.checked, rows[i].checked);
        }
    }
}

TEST(MenuTemplate, EveryCommandHasAPromptAndATooltip)
{
    for (const ItemRow& row : kItems) {
        // Separators and placeholders have no command and so no string to check.
        if (!row.text) {
            continue;
        }
        SCOPED_TRACE(row.text);
        // The string with the command's id is split into status prompt and tool tip; both must be
        // non-empty for every command in the menu.
        const PromptParts parts = SplitPrompt(LoadResString(row.id));
        EXPECT_FALSE(parts.statusPrompt.isEmpty());
        EXPECT_FALSE(parts.toolTip.isEmpty());
    }
}

TEST(MenuTemplate, PlaceholdersAreFilledWhereTheyStandAtAnyDepth)
{
    MenuTemplate menu;
    ASSERT_TRUE(ParseMenuTemplate(R"({"menu": [{"text": "&A", "popup": [
        {"text": "first", "id": 1},
        {"placeholder": "scenes"},
        {"text": "sub", "popup": [{"placeholder": "scenes"}, {"placeholder": "other"}]},
        {"text": "last", "id": 2}]}]})",
                                  &menu));
    // Two replacement commands, ids 10 and 11.
    std::vector<MenuItemTemplate> with(2);
    with[0].text = QStringLiteral("x");
    with[0].id = 10;
    with[1].text = QStringLiteral("y");
    with[1].id = 11;
    // "scenes" stands in two places, under &A and inside sub, so the fill returns 2. Under &A the
    // four children first, scenes, sub, last become five, with ids 1, 10, 11, 0 and 2; sub has no
    // id and keeps 0, and its own children go from two to three.
    EXPECT_EQ(FillMenuPlaceholder(&menu.items, QStringLiteral("scenes"), with), 2);
    const std::vector<MenuItemTemplate>& items = menu.items[0].children;
    ASSERT_EQ(items.size(), 5u);
    std::vector<UINT> ids;
    for (const MenuItemTemplate& item : items) {
        ids.push_back(item.id);
    }
    EXPECT_EQ(ids, (std::vector<UINT>{1, 10, 11, 0, 2}));
    const std::vector<MenuItemTemplate>& sub = items[3].children;
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(sub[0].id, 10u);
    EXPECT_EQ(sub[1].id, 11u);
    // Another name's place is left as it is, and still shows nothing.
    EXPECT_EQ(sub[2].placeholder, QStringLiteral("other"));
    // Filled with nothing, the place goes.
    EXPECT_EQ(FillMenuPlaceholder(&menu.items, QStringLiteral("other"), {}), 1);
    // The one place filled with nothing is removed, so sub goes from three children to two.
    EXPECT_EQ(menu.items[0].children[3].children.size(), 2u);
}

TEST(MenuTemplate, UnknownMenuFails)
{
    MenuTemplate menu;
    menu.items.resize(1);
    // IDR_MAINFRAME + 1 has no menu; the call fails and leaves the pre-sized output alone.
    EXPECT_FALSE(LoadMenuTemplate(IDR_MAINFRAME + 1, &menu));
    EXPECT_EQ(menu.items.size(), 1u);  // untouched
    EXPECT_FALSE(LoadMenuTemplate(IDR_MAINFRAME, nullptr));
}

// Exposes QMenu's style option so the test can see what Qt will paint.
class ProbeMenu : public QMenu {
public:
    using QMenu::initStyleOption;
};

// Fixture holding the action factory passed to BuildMenuBar and the bar it fills.
class MenuBarBuild : public ::testing::Test {
protected:
    // Hands out one action per command, as the shell does so that menu and
    // toolbar share it, and records the order of the requests.
    QAction* ActionFor(UINT id, const QString& text)
    {
        requests.emplace_back(id, text);
        // operator[] adds an empty pointer on the first request for an id; later requests for the
        // same id get the same action.
        auto& action = actions[id];
        if (!action) {
            action = std::make_unique<QAction>();
        }
        return action.get();
    }

    // Owns every action handed out, keyed by command id.
    std::map<UINT, std::unique_ptr<QAction>> actions;
    // Every request in call order, repeats included.
    std::vector<std::pair<UINT, QString>> requests;
    // Declared after actions, so it is destroyed before them.
    QMenuBar bar;
};

TEST_F(MenuBarBuild, UsesTheShellsActionsWithTemplateTextAndMarks)
{
    ASSERT_TRUE(BuildMenuBar(&bar, IDR_MAINFRAME,
                             [this](UINT id, const QString& text) { return ActionFor(id, text); }));

    std::vector<std::pair<UINT, QString>> expected;
    for (const ItemRow& row : kItems) {
        if (row.text) {
            expected.emplace_back(row.id, QString::fromUtf8(row.text));
        }
    }
    // Each text row is requested once, in template order, with its full text including any tab
    // part; separators and placeholders ask for nothing.
    EXPECT_EQ(requests, expected);

    const QList<QAction*> top = bar.actions();
    ASSERT_EQ(static_cast<std::size_t>(top.size()), std::size(kPopups));
    for (std::size_t p = 0; p < std::size(kPopups); ++p) {
        const QAction* popupAction = top[static_cast<qsizetype>(p)];
        SCOPED_TRACE(kPopups[p].text);
        EXPECT_EQ(popupAction->text(), QString::fromUtf8(kPopups[p].text));
        ASSERT_NE(popupAction->menu(), nullptr);
        const QList<QAction*> items = popupAction->menu()->actions();
        // A placeholder adds nothing by itself.
        const std::vector<ItemRow> rows = RowsOf(static_cast<int>(p), false);
        ASSERT_EQ(static_cast<std::size_t>(items.size()), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QAction* action = items[static_cast<qsizetype>(i)];
            SCOPED_TRACE(i);
            EXPECT_EQ(action->isSeparator(), rows[i].text == nullptr);
            if (!rows[i].text) {
                continue;
            }
            // The bar must hold the very action the factory gave out, with text and check mark set
            // from the template and left enabled.
            EXPECT_EQ(action, actions[rows[i].id].get());
            EXPECT_EQ(action->text(), QString::fromUtf8(rows[i].text));
            EXPECT_EQ(action->isChecked(), rows[i].checked);
            EXPECT_TRUE(action->isEnabled());
        }
    }
}

TEST_F(MenuBarBuild, MakesItsOwnActionsWhenTheShellGivesNone)
{
    ASSERT_TRUE(BuildMenuBar(&bar, IDR_MAINFRAME, nullptr));
    // Index 2 is the Forces pop-up.
    const QMenu* forces = bar.actions().at(2)->menu();
    ASSERT_NE(forces, nullptr);
    const QList<QAction*> items = forces->actions();
    ASSERT_EQ(items.size(), 7);  // the five levels, a separator, Device...
    // Without a factory each action carries its command id in data(); items 0 to 4 are the five
    // levels, Off to Maximum.
    EXPECT_EQ(items[0]->data().toUInt(), static_cast<UINT>(ID_FORCES_OFF));
    EXPECT_EQ(items[4]->data().toUInt(), static_cast<UINT>(ID_FORCES_MAX));
    EXPECT_TRUE(items[5]->isSeparator());
    EXPECT_EQ(items[6]->data().toUInt(), static_cast<UINT>(ID_FORCES_DEVICE));
    // In the table only Maximum starts checked among the levels.
    EXPECT_TRUE(items[4]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
}

TEST_F(MenuBarBuild, UnknownMenuLeavesTheBarEmpty)
{
    // Menu id 999 does not exist, so the call fails and adds nothing; a null bar also fails.
    EXPECT_FALSE(BuildMenuBar(&bar, 999, nullptr));
    EXPECT_TRUE(bar.actions().isEmpty());
    EXPECT_FALSE(BuildMenuBar(nullptr, IDR_MAINFRAME, nullptr));
}

TEST(MenuShortcutColumn, TextAfterTheTabIsShownAsTheShortcut)
{
    MenuTemplate menu;
    ASSERT_TRUE(LoadMenuTemplate(IDR_MAINFRAME, &menu));
    ProbeMenu edit;
    // Fills a plain menu with the Edit pop-up's items, using no factory.
    BuildMenuItems(&edit, menu.items.at(1).children, nullptr);
    (void)edit.sizeHint();  // lays the items out, measuring the shortcut column
    QStyleOptionMenuItem option;
    edit.initStyleOption(&option, edit.actions().at(0));
    // The option keeps the tab and Ctrl+Z in its text, and a positive reservedShortcutWidth shows
    // Qt set aside a column for the part after the tab.
    EXPECT_EQ(option.text, QStringLiteral("&Undo\tCtrl+Z"));
    EXPECT_GT(option.reservedShortcutWidth, 0);
}

// One expected accelerator: key chord as text and the command it sends.
struct AccelRow {
    const char* keys;  // Qt's portable text
    UINT id;
};

// The expected table in load order; undo, cut, copy and paste each appear under two chords.
constexpr AccelRow kAccels[] = {
    {"Ctrl+N", ID_FILE_NEW},    {"Ctrl+O", ID_FILE_OPEN},        {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+Z", ID_EDIT_UNDO},   {"Ctrl+X", ID_EDIT_CUT},         {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+V", ID_EDIT_PASTE},  {"Alt+Backspace", ID_EDIT_UNDO}, {"Shift+Del", ID_EDIT_CUT},
    {"Ctrl+Ins", ID_EDIT_COPY}, {"Shift+Ins", ID_EDIT_PASTE},    {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},
};

TEST(AccelTable, MatchesTheTableInOrder)
{
    std::vector<AccelEntry> table;
    ASSERT_TRUE(LoadAccelTable(IDR_MAINFRAME, &table));
    ASSERT_EQ(table.size(), std::size(kAccels));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kAccels[i].keys);
        // Parses the portable text; a count of 1 ensures the row names one chord, so the
        // comparison is against a single-key sequence.
        const QKeySequence expected = QKeySequence::fromString(QString::fromUtf8(kAccels[i].keys),
                                                               QKeySequence::PortableText);
        ASSERT_EQ(expected.count(), 1);
        EXPECT_EQ(table[i].keys, expected);
        EXPECT_EQ(table[i].id, kAccels[i].id);
    }
}

TEST(AccelTable, NoAcceleratorLeadsToAnOwnCommand)
{
    std::vector<AccelEntry> table;
    ASSERT_TRUE(LoadAccelTable(IDR_MAINFRAME, &table));
    for (const AccelEntry& entry : table) {
        // No entry may target an id in the closed range ID_VIEW_EDGES to ID_FORCES_MAX; a failure
        // prints the offending id.
        EXPECT_TRUE(entry.id < ID_VIEW_EDGES || entry.id > ID_FORCES_MAX) << entry.id;
    }
}

TEST(AccelTable, UnknownTableFails)
{
    std::vector<AccelEntry> table(2);
    // IDR_MAINFRAME + 1 has no table; the pre-sized output keeps its two entries.
    EXPECT_FALSE(LoadAccelTable(IDR_MAINFRAME + 1, &table));
    EXPECT_EQ(table.size(), 2u);
}

}  // namespace
