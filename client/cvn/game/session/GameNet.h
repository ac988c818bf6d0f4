// Messages from the game session and its screens to the game server.
#pragma once

#include <cstdint>

// Sends one message with the payload bytes over the application's connection.
void SendGameMessage(uint16_t code, const void* payload, uint16_t length);
// Sends one message whose payload is one int32 / one byte.
void SendGameInt(uint16_t code, int32_t value);
void SendGameByte(uint16_t code, uint8_t value);
