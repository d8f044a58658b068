/*
 * Turns JSON menu templates into a tree of MenuItemTemplate and then into Qt actions. A caller
 * loads a template, may splice its own items into named placeholders with FillMenuPlaceholder, and
 * then builds a menu bar or menu with BuildMenuItems. BuildMenuItems asks the action factory for
 * each command's action. Parsing is all-or-nothing: the output is written only after every item
 * has parsed.
 */
#include "platform/qt/menu_resources.h"

#include <QAction>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>

#include "platform/qt/resource_reader.h"

namespace {

// Accepts four kinds of object: a placeholder whose only key is a non-empty string, a separator, a
// pop-up with a child array and no id, or a command with an id. Any bad child makes the whole
// pop-up fail.
bool ParseMenuItem(const QJsonValue& value, MenuItemTemplate* out)
{
    if (!value.isObject()) {
        return false;
    }
    const QJsonObject obj = value.toObject();
    MenuItemTemplate item;
    if (const QJsonValue placeholder = obj.value(QLatin1String("placeholder"));
        !placeholder.isUndefined()) {
        if (!placeholder.isString() || placeholder.toString().isEmpty() || obj.size() != 1) {
            return false;
        }
        item.placeholder = placeholder.toString();
        *out = std::move(item);
        return true;
    }
    if (!ReadFlag(obj, QLatin1String("separator"), &item.separator) ||
        !ReadFlag(obj, QLatin1String("checked"), &item.checked)) {
        return false;
    }
    if (item.separator) {
        *out = std::move(item);
        return true;
    }
    if (!ReadText(obj, QLatin1String("text"), &item.text) || item.text.isEmpty()) {
        return false;
    }
    const QJsonValue popup = obj.value(QLatin1String("popup"));
    if (!popup.isUndefined()) {
        // A pop-up keeps id 0, so an id given alongside "popup" is rejected rather than ignored.
        if (!popup.isArray() || obj.contains(QLatin1String("id"))) {
            return false;
        }
        item.isPopup = true;
        for (const QJsonValue& child : popup.toArray()) {
            MenuItemTemplate c;
            if (!ParseMenuItem(child, &c)) {
                return false;
            }
            item.children.push_back(std::move(c));
        }
    } else if (!ReadCommandId(obj.value(QLatin1String("id")), &item.id)) {
        return false;
    }
    *out = std::move(item);
    return true;
}

}  // namespace

bool ParseMenuTemplate(const QByteArray& json, MenuTemplate* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
    if (!out || !obj) {
        return false;
    }
    const QJsonValue menu = obj->value(QLatin1String("menu"));
    if (!menu.isArray()) {
        return false;
    }
    MenuTemplate result;
    for (const QJsonValue& v : menu.toArray()) {
        MenuItemTemplate item;
        if (!ParseMenuItem(v, &item)) {
            return false;
        }
        result.items.push_back(std::move(item));
    }
    *out = std::move(result);
    return true;
}

bool LoadMenuTemplate(UINT id, MenuTemplate* out)
{
    const auto bytes = ReadResource(QStringLiteral("menu%1.json").arg(id));
    return bytes && ParseMenuTemplate(*bytes, out);
}

int FillMenuPlaceholder(std::vector<MenuItemTemplate>* items, const QString& name,
                        const std::vector<MenuItemTemplate>& with)
{
    int nFilled = 0;
    // Pop-ups are searched before the placeholder test, and after a splice i jumps past the
    // inserted items. With items A, P, B and `with` holding X and Y, the result is A, X, Y, B and
    // the next check is B. A placeholder inside `with` is therefore neither filled nor searched.
    for (std::size_t i = 0; i < items->size();) {
        MenuItemTemplate& item = (*items)[i];
        if (item.isPopup) {
            nFilled += FillMenuPlaceholder(&item.children, name, with);
        }
        if (item.placeholder == name) {
            items->erase(items->begin() + static_cast<std::ptrdiff_t>(i));
            items->insert(items->begin() + static_cast<std::ptrdiff_t>(i), with.begin(),
                          with.end());
            i += with.size();
            ++nFilled;
        } else {
            ++i;
        }
    }
    return nFilled;
}

void BuildMenuItems(QWidget* menuOrBar, const std::vector<MenuItemTemplate>& items,
                    const MenuActionFactory& actionFor)
{
    if (!menuOrBar) {
        return;
    }
    for (const MenuItemTemplate& item : items) {
        // Placeholders add nothing. Separators and pop-up menus are parented to menuOrBar, so Qt
        // deletes them along with it.
        if (!item.placeholder.isEmpty()) {
            continue;
        }
        if (item.separator) {
            auto* separator = new QAction(menuOrBar);
            separator->setSeparator(true);
            menuOrBar->addAction(separator);
        } else if (item.isPopup) {
            auto* popup = new QMenu(item.text, menuOrBar);
            BuildMenuItems(popup, item.children, actionFor);
            menuOrBar->addAction(popup->menuAction());
        } else {
            // An action from the factory still gets the template's text and check mark. Only a
            // fallback action carries the command id in its data.
            QAction* action = actionFor ? actionFor(item.id, item.text) : nullptr;
            if (!action) {
                action = new QAction(menuOrBar);
                action->setData(item.id);
            }
            action->setText(item.text);
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            menuOrBar->addAction(action);
        }
    }
}

bool BuildMenuBar(QMenuBar* bar, UINT id, const MenuActionFactory& actionFor)
{
    MenuTemplate menu;
    // The template is loaded completely before anything is added, so a failed load leaves bar
    // untouched.
    if (!bar || !LoadMenuTemplate(id, &menu)) {
        return false;
    }
    BuildMenuItems(bar, menu.items, actionFor);
    return true;
}
