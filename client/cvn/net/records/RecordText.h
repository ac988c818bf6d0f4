// Text fields of protocol records: fixed-width, zero-terminated, zero-padded arrays of
// UTF-16 units (or narrow bytes). These helpers never read or write past the field.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace records {

// The text of a field, up to its first zero unit (or the whole field when it has none).
template <size_t N>
std::u16string FieldText(const char16_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::u16string(field, n);
}

template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

// Stores a text in a field, cut to the field and zero-padded. A text that fills the field
// completely carries no terminator, as the wire format allows.
template <size_t N>
void SetFieldText(char16_t (&field)[N], std::u16string_view text) {
  size_t n = text.size() < N ? text.size() : N;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), n * sizeof(char16_t));
}

template <size_t N>
void SetFieldText(char (&field)[N], std::string_view text) {
  size_t n = text.size() < N ? text.size() : N;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), n);
}

}  // namespace records
