// The message scrambler and its key cells.
#include "client/cvn/net/PacketCipher.h"

#include <cstring>

#include "include/common/ProtocolConstants.h"
#include "server/engine/Scrambler.h"

PacketCipher::PacketCipher() {
  ClearKey();
}
PacketCipher::~PacketCipher() = default;

// Eight calls fill the array from cell 0 upward; a ninth finds no gap and changes nothing.
void PacketCipher::AddKeyCell() {
  for (auto& cell : cells_) {
    if (!cell) {
      cell = std::make_unique<std::atomic<uint8_t>>(0);
      return;
    }
  }
}

// With no cells yet, as in the constructor, this loop stores nothing, and CurrentKey then answers
// with the default key.
void PacketCipher::ClearKey() {
  for (auto& cell : cells_)
    if (cell) cell->store(0, std::memory_order_relaxed);
}

// Bytes whose cell is missing are dropped, so the cells must be added before the key is derived.
void PacketCipher::DeriveKey(const std::string& a, const std::string& b) {
  uint8_t key[8];
  cvn::DeriveSessionKey(a, b, key);
  for (int i = 0; i < 8; ++i)
    if (cells_[i]) cells_[i]->store(key[i], std::memory_order_relaxed);
}

void PacketCipher::FillTable(uint8_t (&key)[8]) {
  std::memcpy(key, cvn::kDefaultScramblerKey, 8);
}

void PacketCipher::CurrentKey(uint8_t (&key)[8]) const {
  // Cell 0 decides for the whole key: a derived key that starts with 0 is passed over even if its
  // other seven bytes are set.
  if (!cells_[0] || cells_[0]->load(std::memory_order_relaxed) == 0) {
    FillTable(key);
    return;
  }
  for (int i = 0; i < 8; ++i) key[i] = cells_[i] ? cells_[i]->load(std::memory_order_relaxed) : 0;
}

void PacketCipher::Encipher(void* start, size_t length) const {
  uint8_t key[8];
  // Copied once, so the whole range is scrambled with one key even if the cells change meanwhile.
  CurrentKey(key);
  Vorn::ScrambleRange(key, static_cast<uint8_t*>(start), length);
}

void PacketCipher::Decipher(void* start, size_t length) const {
  Encipher(start, length);
}

PacketCipher& GetPacketCipher() {
  static PacketCipher cipher;
  return cipher;
}
