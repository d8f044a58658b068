/*
 * Builds the status bar's three lock-key panes and keeps them current: Create adds one sunken
 * label per key, storing its loaded name in the "indicatorText" property, and Update shows that
 * stored name or blank from the X11 lock state.
 */
#include "app/lock_panes.h"

#include <QLabel>
#include <QStatusBar>

#include "platform/qt/string_resources.h"
#include "platform/qt/x11_support.h"
#include "platform/resource_ids.h"

bool CLockPanes::Create(QStatusBar* pBar)
{
    for (int i = 0; i < kCount; ++i) {
        // Entry 0 is skipped; entries 1 to 3 must match the caps, num, scroll order used in
        // Update.
        const UINT nID = kStatusIndicators[static_cast<std::size_t>(i + 1)];
        const QString text = LoadResString(nID);
        // Panes added before the failure stay on the bar.
        if (text.isEmpty()) {
            return false;
        }
        auto* pPane = new QLabel(pBar);
        pPane->setFrameShape(QFrame::Panel);
        pPane->setFrameShadow(QFrame::Sunken);
        pPane->setAlignment(Qt::AlignCenter);
        // Sized to the name plus 12 pixels, so a blank pane keeps its width.
        pPane->setFixedWidth(pPane->fontMetrics().horizontalAdvance(text) + 12);
        pPane->setProperty("indicatorText", text);
        pBar->addPermanentWidget(pPane);
        m_apPanes[i] = pPane;
    }
    Update();
    return true;
}

void CLockPanes::Update()
{
    LockKeyStates states;
    // When the query fails, every pane keeps its last text.
    if (!X11QueryLockKeys(&states)) {
        return;
    }
    const bool on[kCount] = {states.caps, states.num, states.scroll};
    for (int i = 0; i < kCount; ++i) {
        QLabel* pPane = m_apPanes[i];
        const QString text = on[i] ? pPane->property("indicatorText").toString() : QString();
        if (pPane->text() != text) {
            pPane->setText(text);
        }
    }
}

QString CLockPanes::Text(int nPane) const
{
    // Before Create, or past a failed Create, the pane is null and the text is empty.
    return m_apPanes[nPane] != nullptr ? m_apPanes[nPane]->text() : QString();
}
