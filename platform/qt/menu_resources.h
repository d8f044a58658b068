#pragma once
// Menu templates, and menu bars built from them.

#include <QString>

#include <functional>
#include <vector>

#include "platform/win_types.h"

class QAction;
class QByteArray;
class QMenuBar;
class QWidget;

struct MenuItemTemplate {
    QString text;  // with its '&' mnemonic; a tab precedes the shortcut text
    UINT id = 0;   // command id; 0 for separators and pop-ups
    bool separator = false;
    bool checked = false;  // the mark the template shows before any update
    bool isPopup = false;
    std::vector<MenuItemTemplate> children;  // the pop-up's items
    // Not empty: a place the program fills with items of its own, such as
    // one per scene ({"placeholder": "scenes"}); it shows nothing by itself.
    QString placeholder;
};

struct MenuTemplate {
    std::vector<MenuItemTemplate> items;  // the menu bar's entries, left to right
};

bool ParseMenuTemplate(const QByteArray& json, MenuTemplate* out);
// Puts `with` in the place of every placeholder named `name`, in any pop-up.
// Returns the number of places filled.
int FillMenuPlaceholder(std::vector<MenuItemTemplate>* items, const QString& name,
                        const std::vector<MenuItemTemplate>& with);
bool LoadMenuTemplate(UINT id, MenuTemplate* out);

// Supplies the action for a command so that one action can serve the menu,
// the toolbar and the accelerators. May return nullptr, in which case the
// menu makes a plain action of its own.
using MenuActionFactory = std::function<QAction*(UINT id, const QString& text)>;

// Fills `bar` from menu `id`; placeholders add nothing. Each command's action gets the template's
// text, so that Qt shows the part after the tab as the shortcut column; an item the template marks
// checked becomes checkable and checked. Returns false, leaving `bar` untouched, when the template
// cannot be loaded.
bool BuildMenuBar(QMenuBar* bar, UINT id, const MenuActionFactory& actionFor);

// The same for an already parsed template, into any menu bar or menu.
void BuildMenuItems(QWidget* menuOrBar, const std::vector<MenuItemTemplate>& items,
                    const MenuActionFactory& actionFor);
