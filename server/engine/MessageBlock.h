// Message blocks of the protocol: byte and text helpers over them, message builders and
// the fixed-width name field. Every helper checks space or length and reports a shortfall
// to ".\error.log" (ReportProtocolAssert); none reads or writes outside the block.
#pragma once

#include "include/common/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vorn {

// Appends n bytes at the write position.
bool WriteBytes(ACE_Message_Block& left, const void* bytes, size_t len);
// Appends the first n bytes of the string's storage; n may include the terminating zero.
// Bytes past the terminator are written as zeros.
bool WriteString(ACE_Message_Block& left, const std::string& text, size_t len);
// Appends n UTF-16 units of the text (2n bytes, no terminator); units past its end are zeros.
bool WriteWString(ACE_Message_Block& left, const std::u16string& text, size_t chars);

// Copies n bytes out of the block.
bool ReadBytes(ACE_Message_Block& left, void* buffer, size_t len);
// Takes n bytes as narrow text, cut at the first zero byte; always consumes n bytes.
bool ReadString(ACE_Message_Block& left, std::string& text, size_t len);
// Takes n bytes as n/2 UTF-16 units, cut at the first zero unit; always consumes n bytes.
bool ReadWString(ACE_Message_Block& left, std::u16string& text, size_t len);

// A block of exactly 4 + payload bytes holding the zero-filled header {command, length}.
ACE_Message_Block* MakeMessageBlock(uint16_t command, uint16_t length);

// A message whose payload starts with one fixed field; the caller appends the rest.
template <FixedRecord F>
ACE_Message_Block* MakeMessage(uint16_t command, uint16_t length, const F& first) {
  ACE_Message_Block* block = MakeMessageBlock(command, length);
  WriteFixedRecord(*block, first);
  return block;
}

// A message whose payload is one wide text without terminator.
ACE_Message_Block* MakeWStringMessage(uint16_t command, const std::u16string& text);

// Copies a name into a 22-byte field of 11 UTF-16 units, zero-padded; a longer name is cut
// to its first 11 characters.
void CopyWStringToFixedField(char16_t (&field)[11], const std::u16string& text);

}  // namespace Vorn
