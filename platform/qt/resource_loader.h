#pragma once
// Loaders for the program's resources, embedded under ":/res/" and found by
// number, as the classic program found its menu, toolbar, strings, dialog and
// icons. Every loader reports missing or malformed data as a failure (false,
// an empty value or a null image) and never throws.
//
// The Parse* functions take raw bytes so that damaged data can be tested
// without touching the embedded files.

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMap>
#include <QPixmap>
#include <QString>

#include <array>
#include <functional>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/resource_ids.h"
#include "platform/win_types.h"

class QAction;
class QByteArray;
class QMenuBar;
class QPalette;
class QWidget;

// --- strings ----------------------------------------------------------------

// The text of string `id`, or an empty string when there is none.
QString LoadResString(UINT id);
bool HasResString(UINT id);

// A command's prompt string: the status-bar prompt before the first line
// break, the tooltip after it (empty when there is no line break).
struct PromptParts {
    QString statusPrompt;
    QString toolTip;
};
PromptParts SplitPrompt(const QString& prompt);

bool ParseStringTable(const QByteArray& json, QHash<UINT, QString>* out);

// The status bar's panes in order: the message pane, then Caps, Num and
// Scroll Lock. Each lock pane shows its string while its lock is on.
inline constexpr std::array<UINT, 4> kStatusIndicators = {ID_SEPARATOR, ID_INDICATOR_CAPS,
                                                          ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// --- menu -------------------------------------------------------------------

struct MenuItemTemplate {
    QString text;  // with its '&' mnemonic; a tab precedes the shortcut text
    UINT id = 0;   // command id; 0 for separators and pop-ups
    bool separator = false;
    bool checked = false;  // the mark the template shows before any update
    bool isPopup = false;
    std::vector<MenuItemTemplate> children;  // the pop-up's items
};

struct MenuTemplate {
    std::vector<MenuItemTemplate> items;  // the menu bar's entries, left to right
};

bool ParseMenuTemplate(const QByteArray& json, MenuTemplate* out);
bool LoadMenuTemplate(UINT id, MenuTemplate* out);

// Supplies the action for a command so that one action can serve the menu,
// the toolbar and the accelerators. May return nullptr, in which case the
// menu makes a plain action of its own.
using MenuActionFactory = std::function<QAction*(UINT id, const QString& text)>;

// Fills `bar` from menu `id`. Each command's action gets the template's text,
// so that Qt shows the part after the tab as the shortcut column; an item the
// template marks checked becomes checkable and checked. Returns false, leaving
// `bar` untouched, when the template cannot be loaded.
bool BuildMenuBar(QMenuBar* bar, UINT id, const MenuActionFactory& actionFor);

// The same for an already parsed template, into any menu bar or menu.
void BuildMenuItems(QWidget* menuOrBar, const std::vector<MenuItemTemplate>& items,
                    const MenuActionFactory& actionFor);

// --- accelerators -----------------------------------------------------------

struct AccelEntry {
    QKeySequence keys;
    UINT id = 0;
};

bool ParseAccelTable(const QByteArray& json, std::vector<AccelEntry>* out);
bool LoadAccelTable(UINT id, std::vector<AccelEntry>* out);

// --- toolbar ----------------------------------------------------------------

struct ToolBarRecord {
    WORD version = 0;
    WORD imageWidth = 0;  // as declared; the real images are 32 x 32
    WORD imageHeight = 0;
    std::vector<UINT> items;  // command ids; 0 is a separator

    // Buttons take the strip's images in order; separators take none.
    int ButtonCount() const;
};

// Expects version 1 and exactly as many bytes as the item count announces.
bool ParseToolBarRecord(const QByteArray& bytes, ToolBarRecord* out);
bool LoadToolBarRecord(UINT id, ToolBarRecord* out);

inline constexpr int kToolBarImageSize = 32;

// The toolbar strip in Format_RGB32 with its four button colours replaced by
// the palette's (see MapButtonColours). A null image when it cannot be read.
QImage LoadToolBarBitmap(UINT id, const QPalette& palette);

// Replaces black by ButtonText, dark grey (128,128,128) by Dark, light grey
// (192,192,192) by Button and white by Light, in one pass so that a replaced
// pixel is never replaced again. Returns the result in Format_RGB32.
QImage MapButtonColours(const QImage& image, const QPalette& palette);

// Cuts `count` square images of kToolBarImageSize from the strip's top-left,
// one every kToolBarImageSize pixels. Empty when the strip is too small.
std::vector<QPixmap> CutImageStrip(const QImage& strip, int count);

// --- icons ------------------------------------------------------------------

// Every image of an icon file in stored order; empty when any image cannot
// be read.
std::vector<QImage> ParseIconImages(const QByteArray& ico);
// Every image of icon group `id` (128 or 129); empty when it cannot be read.
std::vector<QImage> LoadResIconImages(UINT id);
// The icon group as one QIcon with all its sizes; null when it cannot be read.
QIcon LoadResIcon(UINT id);

// --- dialog -----------------------------------------------------------------

bool ParseDialogTemplate(const QByteArray& json, DialogTemplate* out);
// Fills `out` from dialog `id`; leaves it untouched and returns false on failure.
bool LoadDialogTemplate(UINT id, DialogTemplate* out);

// --- settings ---------------------------------------------------------------

// A text setting such as "makerSiteText" (the address as shown) or
// "makerSiteUrl" (the address opened); empty when it is not set.
QString LoadResSetting(const QString& key);

// --- version ----------------------------------------------------------------

struct VersionInfo {
    std::array<WORD, 4> fileVersion{};
    std::array<WORD, 4> productVersion{};
    DWORD fileFlagsMask = 0;
    DWORD fileFlags = 0;
    DWORD fileOS = 0;
    DWORD fileType = 0;
    DWORD fileSubtype = 0;

    struct StringBlock {
        QString name;  // language and code page in hex, e.g. "040904b0"
        QMap<QString, QString> values;
    };
    std::vector<StringBlock> stringBlocks;

    struct Translation {
        WORD language = 0;
        WORD codePage = 0;
    };
    std::vector<Translation> translations;
};

inline constexpr DWORD VOS__WINDOWS32 = 0x00040004u;
inline constexpr DWORD VFT_APP = 0x00000001u;

bool ParseVersionInfo(const QByteArray& json, VersionInfo* out);
bool LoadVersionInfo(VersionInfo* out);
