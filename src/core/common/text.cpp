/*
 * Bounded appends and a 1-based read on a counted text without a terminating NUL; both longer
 * appends go character by character through TextAppendChar, which alone checks the capacity.
 */
#include "core/common/text.h"

void TextClear(Text& text) {
  text.length = 0;
}

void TextAppendChar(Text& text, char c) {
  // The check also keeps the 8-bit length from wrapping from 255 to 0.
  if (text.length < TextCapacity) {
    text.chars[text.length] = c;
    ++text.length;
  }
}

void TextAppend(Text& text, const Text& tail) {
  for (uint16_t i = 0; i < tail.length; ++i) TextAppendChar(text, tail.chars[i]);
}

void TextAppendString(Text& text, const char* tail) {
  for (; *tail != '\0'; ++tail) TextAppendChar(text, *tail);
}

bool TextCharAt(const Text& text, uint16_t pos, char& c) {
  if (pos < 1 || pos > text.length) return false;
  c = text.chars[pos - 1];
  return true;
}
