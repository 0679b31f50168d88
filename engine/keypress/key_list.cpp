#include "engine/keypress/key_list.h"

namespace {

std::vector<KeyListItem> BuildKeyList() {
    std::vector<KeyListItem> items = {
        {QStringLiteral("BACKSPACE"), 0x08},   {QStringLiteral("BREAK"), 0x13},
        {QStringLiteral("CAPS LOCK"), 0x14},   {QStringLiteral("DELETE"), 0x2E},
        {QStringLiteral("DOWN ARROW"), 0x28},  {QStringLiteral("END"), 0x23},
        {QStringLiteral("ENTER"), 0x0D},       {QStringLiteral("ESC"), 0x1B},
        {QStringLiteral("HOME"), 0x24},        {QStringLiteral("INSERT"), 0x2D},
        {QStringLiteral("LEFT ARROW"), 0x25},  {QStringLiteral("PGDN"), 0x22},
        {QStringLiteral("PGUP"), 0x21},        {QStringLiteral("PRINT SCREEN"), 0x2C},
        {QStringLiteral("RIGHT ARROW"), 0x27}, {QStringLiteral("SCROLL LOCK"), 0x91},
        {QStringLiteral("SPACE BAR"), 0x20},   {QStringLiteral("TAB"), 0x09},
        {QStringLiteral("UP ARROW"), 0x26},    {QStringLiteral("'"), 0xDE},
        {QStringLiteral(","), 0xBC},           {QStringLiteral("-"), 0xBD},
        {QStringLiteral("."), 0xBE},           {QStringLiteral("/"), 0xBF},
        {QStringLiteral("["), 0xDB},           {QStringLiteral("]"), 0xDD},
        {QStringLiteral("\\"), 0xDC},          {QStringLiteral(";"), 0xBA},
        {QStringLiteral("`"), 0xC0},           {QStringLiteral("="), 0xBB},
    };
    // Digits and letters are named by the character of their code.
    for (uint8_t vk = 0x30; vk <= 0x39; ++vk) items.push_back({QString(QChar(vk)), vk});
    for (uint8_t vk = 0x41; vk <= 0x5A; ++vk) items.push_back({QString(QChar(vk)), vk});
    // VK_F1 is 0x70 = 112.
    for (uint8_t vk = 0x70; vk <= 0x7B; ++vk)
        items.push_back({QStringLiteral("F%1").arg(int(vk) - 111), vk});
    return items;
}

}  // namespace

const std::vector<KeyListItem>& KeyList() {
    static const std::vector<KeyListItem> items = BuildKeyList();
    return items;
}

int FindKeyListItem(const QString& text) {
    if (text.isEmpty()) return -1;
    const std::vector<KeyListItem>& items = KeyList();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].text == text) return int(i);
    }
    return -1;
}
