// The process-wide message scrambler: eight separately created key cells that hold the
// session key, and the default key in force while the session key's first byte is zero.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PacketCipher {
 public:
  PacketCipher();
  ~PacketCipher();
  PacketCipher(const PacketCipher&) = delete;
  PacketCipher& operator=(const PacketCipher&) = delete;

  // Creates the first missing key cell (zero until cleared or derived); nothing when all exist.
  void AddKeyCell();
  // Sets every existing key byte to zero: the default key is in force again.
  void ClearKey();
  // Writes the session key derived from the two strings into the existing cells.
  void DeriveKey(const std::string& a, const std::string& b);
  // Scramble and unscramble a range in place, from key position 0. The same operation.
  void Encipher(void* start, size_t length) const;
  void Decipher(void* start, size_t length) const;
  // The default key.
  static void FillTable(uint8_t (&key)[8]);

  // The key a range is scrambled with now.
  void CurrentKey(uint8_t (&key)[8]) const;

 private:
  // The main thread changes the key while the reactor thread may read it; each cell is
  // atomic so that a read never tears.
  std::unique_ptr<std::atomic<uint8_t>> cells_[8];
};

PacketCipher& GetPacketCipher();
