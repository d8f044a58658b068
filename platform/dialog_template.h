#pragma once
// A dialog template held as data: caption, style, font and the controls in
// their tab and drawing order. Positions and sizes are in dialog units.

#include <string>
#include <vector>

#include "platform/win_types.h"

// Window and control style bits used by the templates.
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define DS_MODALFRAME 0x00000080u
#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
#define SS_ICON 0x00000003u
#define SS_NOPREFIX 0x00000080u
#define SS_NOTIFY 0x00000100u
#define SS_CENTERIMAGE 0x00000200u
#define BS_DEFPUSHBUTTON 0x00000001u

struct DialogItemTemplate {
    enum class Kind { Static, Button, Icon };
    Kind kind = Kind::Static;
    int id = 0;          // control number; IDC_STATIC (-1) for plain labels
    std::string text;    // label text, button caption, or the icon's number as text
    int x = 0, y = 0;    // dialog units
    int cx = 0, cy = 0;  // dialog units
    DWORD style = 0;     // style bits beyond WS_CHILD | WS_VISIBLE
};

struct DialogTemplate {
    std::string caption;
    DWORD style = 0;
    std::string fontFace;
    int pointSize = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::vector<DialogItemTemplate> items;
};
