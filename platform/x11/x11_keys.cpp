#include "platform/x11/x11_keys.h"

#include <Qt>

namespace {

// The keysym of a key event that carries none (one made by a program rather
// than the window system): Latin-1 keys are their own keysyms, the others
// come from this table, keypad keys from the keypad's column.
unsigned KeysymOfQtKey(int key, bool keypad) {
    struct Row {
        int key;
        unsigned keysym;
        unsigned keypadKeysym;
    };
    static const Row rows[] = {
        {Qt::Key_Escape, 0xFF1B, 0},      {Qt::Key_Tab, 0xFF09, 0},
        {Qt::Key_Backtab, 0xFE20, 0},     {Qt::Key_Backspace, 0xFF08, 0},
        {Qt::Key_Return, 0xFF0D, 0},      {Qt::Key_Enter, 0xFF8D, 0xFF8D},
        {Qt::Key_Insert, 0xFF63, 0xFF9E}, {Qt::Key_Delete, 0xFFFF, 0xFF9F},
        {Qt::Key_Pause, 0xFF13, 0},       {Qt::Key_Print, 0xFF61, 0},
        {Qt::Key_SysReq, 0xFF15, 0},      {Qt::Key_Clear, 0xFF0B, 0xFF9D},
        {Qt::Key_Home, 0xFF50, 0xFF95},   {Qt::Key_End, 0xFF57, 0xFF9C},
        {Qt::Key_Left, 0xFF51, 0xFF96},   {Qt::Key_Up, 0xFF52, 0xFF97},
        {Qt::Key_Right, 0xFF53, 0xFF98},  {Qt::Key_Down, 0xFF54, 0xFF99},
        {Qt::Key_PageUp, 0xFF55, 0xFF9A}, {Qt::Key_PageDown, 0xFF56, 0xFF9B},
        {Qt::Key_Meta, 0xFFEB, 0},        {Qt::Key_CapsLock, 0xFFE5, 0},
        {Qt::Key_NumLock, 0xFF7F, 0},     {Qt::Key_ScrollLock, 0xFF14, 0},
        {Qt::Key_Menu, 0xFF67, 0},        {Qt::Key_Asterisk, '*', 0xFFAA},
        {Qt::Key_Plus, '+', 0xFFAB},      {Qt::Key_Minus, '-', 0xFFAD},
        {Qt::Key_Period, '.', 0xFFAE},    {Qt::Key_Slash, '/', 0xFFAF},
    };
    for (const Row& r : rows)
        if (r.key == key) return keypad && r.keypadKeysym ? r.keypadKeysym : r.keysym;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0xFFBE + (key - Qt::Key_F1);
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return 0xFFB0 + (key - Qt::Key_0);
    if (key >= 0x20 && key <= 0xFF) return static_cast<unsigned>(key);
    return 0;
}

}  // namespace

EventKey KeyOfKeysymEvent(unsigned nativeKey, int qtKey, bool keypad) {
    const unsigned keysym = nativeKey ? nativeKey : KeysymOfQtKey(qtKey, keypad);
    return EventKey{KeysymToVk(keysym), KeysymIsExtended(keysym)};
}
