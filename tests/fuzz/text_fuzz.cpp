// Fuzzes the id rule of a kill target and the case-blind comparison against plain
// reference models. Input: two texts separated by the first zero byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "process/kill_command.h"
#include "process/text_compare.h"

namespace {

bool ReferenceEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + ('a' - 'A'));
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + ('a' - 'A'));
    if (x != y) return false;
  }
  return true;
}

// Whether the whole text is an id (white space, one optional sign, digits, white space, the
// digits at most 4294967295, or 2147483648 after "-"), and its value modulo 2^32. The bound is
// checked on the digits as text, without leading zeros: shorter, or as long and not greater.
bool ReferenceParse(const std::string& text, std::int32_t* id) {
  const char* space = " \t\n\v\f\r";
  size_t i = 0;
  while (i < text.size() && std::strchr(space, text[i]) != nullptr) ++i;
  int sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = (text[i++] == '-') ? -1 : 1;
  const size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return false;
  std::string number = text.substr(digits, i - digits);
  while (i < text.size() && std::strchr(space, text[i]) != nullptr) ++i;
  if (i != text.size()) return false;
  number.erase(0, std::min(number.find_first_not_of('0'), number.size()));
  const std::string largest = sign < 0 ? "2147483648" : "4294967295";
  if (number.size() > largest.size() || (number.size() == largest.size() && number > largest)) {
    return false;
  }
  std::uint32_t value = number.empty() ? 0 : static_cast<std::uint32_t>(std::stoull(number));
  if (sign < 0) value = static_cast<std::uint32_t>(0x100000000ull - value);
  *id = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string left = input.substr(0, split);
  const std::string right = split == std::string::npos ? "" : input.substr(split + 1);
  const std::string right_text = right.substr(0, right.find('\0'));
  if (EqualsIgnoringCase(left.c_str(), right_text.c_str()) != ReferenceEqual(left, right_text)) {
    std::abort();
  }
  if (EqualsIgnoringCase(left.c_str(), left.c_str()) != true) std::abort();
  std::int32_t expected_id = -7, id = -7, wide_id = -7;
  const bool is_id = ReferenceParse(left, &expected_id);
  if (ParseProcessId(left.c_str(), &id) != is_id || id != expected_id) std::abort();
  // The UTF-16 form decides alike over the same units.
  std::wstring wide;
  for (char c : left) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  if (ParseProcessId(wide.c_str(), &wide_id) != is_id || wide_id != expected_id) std::abort();
  return 0;
}
