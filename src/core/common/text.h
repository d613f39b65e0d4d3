// A text: at most 255 eight-bit characters. Appends past the limit are dropped silently.
#pragma once

#include <stdint.h>

constexpr uint16_t TextCapacity = 255;

struct Text {
  uint8_t length;
  char chars[TextCapacity];
};

void TextClear(Text& text);
void TextAppendChar(Text& text, char c);
void TextAppend(Text& text, const Text& tail);
void TextAppendString(Text& text, const char* tail);
// Character at 1-based position `pos`; false when the text ends before it.
bool TextCharAt(const Text& text, uint16_t pos, char& c);
