// The one letter-case fold of the program: A-Z to a-z, nothing else, in any text unit. The
// locale is never consulted, so the fold is the same on every machine, and bytes and units from
// 0x80 up are never folded.
#ifndef VOLMO_PLATFORM_ASCII_FOLD_H
#define VOLMO_PLATFORM_ASCII_FOLD_H

template <typename Unit>
inline Unit FoldAsciiCapital(Unit c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Unit>(c - 'A' + 'a') : c;
}

#endif
