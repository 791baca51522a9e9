// Access to the PHY's I2C bus, "/dev/i2c-3". Slave addresses are given in
// 8-bit form (the 7-bit address shifted left by one); the transfers do not
// open the bus, IICOpen and IICClose bracket them. Every call answers 1 (or a
// count) on success and 0 on failure, with its message on standard output.
#pragma once

#include <cstdint>

int IICOpen(void);
int IICClose(void);
// Writes size bytes from buffer to the slave's registers from offset on, in
// one transfer; dumps the payload on standard output first.
int IICWrite(uint8_t addr, uint8_t offset, uint8_t size, const uint8_t* buffer);
// Reads size bytes from offset on into buffer as one combined transaction:
// the number of messages done (2), or 0.
int IICRead(uint8_t addr, uint8_t offset, uint8_t size, uint8_t* buffer);
