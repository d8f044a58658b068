#pragma once
// The classic values the platform layer speaks in, as Qt takes them.

#include <QColor>
#include <Qt>

#include "platform/dialog_template.h"
#include "platform/win_types.h"

inline QColor ToQColor(COLORREF cr) { return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr)); }

inline COLORREF ToColorRef(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
               static_cast<BYTE>(c.blue()));
}

// Where a static text control with this style word puts its text: left,
// centred or right by its type bits, vertically centred with SS_CENTERIMAGE
// and at the top otherwise.
inline Qt::Alignment StaticTextAlignment(DWORD style)
{
    const Qt::Alignment vertical = (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    switch (style & 0x1Fu) {
    case SS_CENTER:
        return vertical | Qt::AlignHCenter;
    case SS_RIGHT:
        return vertical | Qt::AlignRight;
    default:
        return vertical | Qt::AlignLeft;
    }
}
