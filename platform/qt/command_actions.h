#pragma once
// Commands as Qt actions. One action per command number serves the menu, the
// toolbar and the accelerators; update handlers set its marks through CCmdUI,
// so that a radio or check mark in the menu and a pressed toolbar button are
// the same state.

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

#include "platform/win_types.h"

class QAction;
class QActionGroup;

// What an update handler may change about one command's user interface.
class CCmdUI {
public:
    CCmdUI(UINT nID, QAction* pAction) : m_nID(nID), m_pAction(pAction) {}

    // Shows the command as the selected member of its radio set (TRUE) or not.
    void SetRadio(BOOL bOn = TRUE);
    // 0: no mark; 1: checked.
    void SetCheck(int nCheck = 1);
    void Enable(BOOL bOn = TRUE);

    UINT m_nID;

private:
    QAction* m_pAction;
};

class CCommandActions : public QObject {
    Q_OBJECT
public:
    // Runs a command; returns FALSE when nothing handles it.
    using CommandHandler = std::function<BOOL(UINT nID)>;
    // Runs the update handler of a command; returns FALSE when the command has
    // no handler, which leaves it disabled.
    using UpdateHandler = std::function<BOOL(CCmdUI* pCmdUI)>;

    explicit CCommandActions(QObject* parent = nullptr);

    // The action of command nID, made on first use. Its status tip and tooltip
    // come from the command's prompt string; text, when given, replaces the
    // action's text.
    QAction* ActionFor(UINT nID, const QString& text = QString());
    QAction* Find(UINT nID) const;

    // The commands show radio marks, as one set.
    void MakeRadioGroup(const std::vector<UINT>& commands);

    void SetHandlers(CommandHandler onCommand, UpdateHandler onUpdate);
    // Asks every command's update handler for its current state.
    void UpdateAll();
    // Runs the command as if its menu item had been chosen.
    BOOL Execute(UINT nID);

private:
    std::map<UINT, QAction*> m_actions;
    CommandHandler m_onCommand;
    UpdateHandler m_onUpdate;
};
