#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The keys the user can choose to press, in the order the "Key:" list shows
// them (not sorted), each with its virtual-key code. The settings store an
// item's text, the run presses its code.
struct KeyListItem {
    QString text;
    uint8_t vk = 0;
};

// The 78 items: the named keys, the punctuation keys, "0".."9", "A".."Z" and
// "F1".."F12".
const std::vector<KeyListItem>& KeyList();

// The index of the first item whose text equals text exactly (case matters:
// "a" is no item, "A" is); -1 when there is none or text is empty.
int FindKeyListItem(const QString& text);
