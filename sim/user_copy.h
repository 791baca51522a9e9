// Copies between the board and a caller's memory that never fault: a null
// or unmapped address makes the copy fail instead, as the kernel's
// copy_from_user/copy_to_user do. Used for every address a caller hands to
// the board (ioctl arguments, i2c messages).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

// Whether all n bytes were copied.
bool copy_from_caller(void* to, uintptr_t from, size_t n);
bool copy_to_caller(uintptr_t to, const void* from, size_t n);

}  // namespace sim
