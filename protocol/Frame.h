#pragma once

#include "protocol/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The sensor's "68" frame: start byte, length byte L (bytes after the start,
// checksum included), body, additive checksum over the length byte and body.

inline constexpr Byte FRAME_START = 0x68;

inline constexpr Byte CMD_READ_CARD = 0x01;
inline constexpr Byte CMD_WRITE_ADDRESS = 0x02;
inline constexpr Byte CMD_SET_BAUD = 0x03;
inline constexpr Byte CMD_SET_OUTPUT_MODE = 0x04;
inline constexpr Byte CMD_SET_OUTPUT_CONTENT = 0x05;
inline constexpr Byte CMD_WRITE_CARD = 0x06;
inline constexpr Byte CMD_READ_ADDRESS = 0x07;

// Baud codes are the position in the sensor-baud list plus one; 0 means none chosen.
inline constexpr Byte BAUD_CODE_NONE = 0;
inline constexpr Byte BAUD_CODE_2400 = 1;
inline constexpr Byte BAUD_CODE_4800 = 2;
inline constexpr Byte BAUD_CODE_9600 = 3;
inline constexpr Byte BAUD_CODE_38400 = 4;
inline constexpr Byte BAUD_CODE_57600 = 5;
inline constexpr Byte BAUD_CODE_115200 = 6;
inline constexpr std::array<int, 6> BAUD_CODE_RATES = {2400, 4800, 9600, 38400, 57600, 115200};

inline constexpr Byte OUTPUT_MODE_CONTINUOUS = 1; // "扫描连续输出"
inline constexpr Byte OUTPUT_MODE_SINGLE = 2;     // "扫描单次输出"
inline constexpr Byte OUTPUT_MODE_ANSWER = 3;     // "应答式输出"

inline constexpr Byte OUTPUT_CONTENT_DATA = 1;    // "默认输出数据"
inline constexpr Byte OUTPUT_CONTENT_CARD_NO = 2; // "默认输出卡号"

// The read-address request never varies and travels as this fixed text.
inline constexpr const char* READ_ADDRESS_TEXT = "68 03 07 0A ";

using StoredFrame = std::array<Byte, 5>;
// The stored output frames before the operator ticks a box: payload and checksum 00.
inline constexpr StoredFrame INITIAL_MODE_FRAME = {0x68, 0x04, CMD_SET_OUTPUT_MODE, 0x00, 0x00};
inline constexpr StoredFrame INITIAL_CONTENT_FRAME = {0x68, 0x04, CMD_SET_OUTPUT_CONTENT, 0x00,
                                                      0x00};

// Sum of the bytes from the length byte to the last body byte, modulo 256.
Byte FrameChecksum(std::span<const Byte> lengthAndBody);

// A complete frame: start, length, command, payload, checksum.
ByteVector BuildRequest(Byte command, std::span<const Byte> payload);

// Request builders. Every number is truncated to its low 8 bits; range checks
// belong to the caller.
ByteVector BuildReadAddressRequest();
ByteVector BuildReadCardRequest(int address);
ByteVector BuildWriteAddressRequest(int address);
ByteVector BuildSetBaudRequest(int baudCode);
ByteVector BuildWriteCardRequest(int b1, int b2, int b3, int b4);
StoredFrame BuildOutputModeFrame(int mode);
StoredFrame BuildOutputContentFrame(int content);
