#include "platform/qt/command_actions.h"

#include <QAction>
#include <QActionGroup>

#include "platform/qt/string_resources.h"

void CCmdUI::SetRadio(BOOL bOn)
{
    m_pAction->setCheckable(true);
    m_pAction->setChecked(bOn != FALSE);
}

void CCmdUI::SetCheck(int nCheck)
{
    m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
}

void CCmdUI::Enable(BOOL bOn) { m_pAction->setEnabled(bOn != FALSE); }

CCommandActions::CCommandActions(QObject* parent) : QObject(parent) {}

QAction* CCommandActions::ActionFor(UINT nID, const QString& text)
{
    QAction* pAction = Find(nID);
    if (pAction == nullptr) {
        pAction = new QAction(this);
        const PromptParts prompt = SplitPrompt(LoadResString(nID));
        pAction->setStatusTip(prompt.statusPrompt);
        if (!prompt.toolTip.isEmpty()) {
            pAction->setToolTip(prompt.toolTip);
        }
        m_actions.emplace(nID, pAction);
        connect(pAction, &QAction::triggered, this, [this, nID] { Execute(nID); });
    }
    if (!text.isEmpty()) {
        pAction->setText(text);
        if (pAction->toolTip().isEmpty() || pAction->toolTip() == text) {
            pAction->setToolTip(SplitPrompt(LoadResString(nID)).toolTip);
        }
    }
    return pAction;
}

QAction* CCommandActions::Find(UINT nID) const
{
    const auto it = m_actions.find(nID);
    return it == m_actions.end() ? nullptr : it->second;
}

void CCommandActions::MakeRadioGroup(const std::vector<UINT>& commands)
{
    // Optional exclusivity: the group draws radio marks, while the update
    // handlers, not a click, decide which member is marked.
    auto* pGroup = new QActionGroup(this);
    pGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const UINT nID : commands) {
        QAction* pAction = ActionFor(nID);
        pAction->setCheckable(true);
        pGroup->addAction(pAction);
    }
}

void CCommandActions::SetHandlers(CommandHandler onCommand, UpdateHandler onUpdate)
{
    m_onCommand = std::move(onCommand);
    m_onUpdate = std::move(onUpdate);
}

void CCommandActions::UpdateAll()
{
    for (const auto& [nID, pAction] : m_actions) {
        CCmdUI cmdUI(nID, pAction);
        const BOOL bHandled = m_onUpdate ? m_onUpdate(&cmdUI) : FALSE;
        if (!bHandled) {
            // Without an update handler a command is enabled exactly when
            // something handles it.
            cmdUI.Enable(FALSE);
        }
    }
}

BOOL CCommandActions::Execute(UINT nID)
{
    const BOOL bHandled = m_onCommand ? m_onCommand(nID) : FALSE;
    // A click toggles a checkable action by itself; put every mark back to
    // what the handlers say.
    UpdateAll();
    return bHandled;
}
