// The requests of the platform's DDC bus driver on "/dev/i2c-ddc", beside the
// standard i2c-dev ones. Both select the slave for the transfers that follow,
// as I2C_SLAVE does, but keep a segment pointer written just before in force
// for the next read, which E-DDC needs.
#pragma once

inline constexpr unsigned long I2C_DDC_SELECT = 0x0730;
inline constexpr unsigned long I2C_DDC_SELECT_DATA = 0x0731;
