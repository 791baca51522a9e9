// Byte-level access to the display data channel, "/dev/i2c-ddc", shared by
// every user in the process through a reference count. Slave addresses are
// given in 8-bit form (the 7-bit address shifted left by one): 0xA0 for the
// EDID memory, 0x60 for the E-DDC segment pointer. Every operation answers
// 1 for success and 0 for failure and prints its own diagnostics.
#pragma once

#include <cstdint>

int32_t DDCOpen();
int32_t DDCClose();
// Writes the offset byte to the slave, then reads size bytes into buffer.
int32_t DDCRead(uint8_t addr, uint8_t offset, int32_t size, uint8_t* buffer);
// Writes the segment number to the segment pointer, the offset byte to the
// data slave, then reads size bytes from it into buffer.
int32_t EDDCRead(uint8_t segPtrAddr, uint8_t segment, uint8_t addr, uint8_t offset, int32_t size,
                 uint8_t* buffer);
// One transfer of size + 1 bytes: the offset byte, then the payload.
int32_t DDCWrite(uint8_t addr, uint8_t offset, int32_t size, const uint8_t* buffer);
