#include "process/text_compare.h"

#include "platform/ascii_fold.h"

template <typename LeftUnit, typename RightUnit>
static bool EqualUnitsIgnoringCase(const LeftUnit* l, const RightUnit* r) {
  for (; *l != 0 && *r != 0; ++l, ++r) {
    // Most pairs are equal as they stand; only the rest are folded.
    if (*l != *r && FoldAsciiCapital(*l) != FoldAsciiCapital(*r)) return false;
  }
  return *l == *r;
}

bool EqualsIgnoringCase(const char* left, const char* right) {
  // Bytes from 0x80 up compare as they are: unsigned, never folded.
  return EqualUnitsIgnoringCase(reinterpret_cast<const unsigned char*>(left),
                                reinterpret_cast<const unsigned char*>(right));
}

bool EqualsIgnoringCase(const wchar_t* left, const wchar_t* right) {
  return EqualUnitsIgnoringCase(left, right);
}

bool EqualsIgnoringCase(const wchar_t* text, const char* word) {
  return EqualUnitsIgnoringCase(text, reinterpret_cast<const unsigned char*>(word));
}
