# Reads the serial log of a guest whose kernel has fault finders on (its
# console, where the kernel writes every warning and worse): the debug
# guest's 6.1 and the board's 2.6.28.
#   cmake -DLOG=serial.log -DCHECK=faults -P check-debug-log.cmake
#     passes when no fault finder reported anything: no BUG or WARNING, no
#     KASAN or UBSAN report, no lock validator report (2.6.28's are framed
#     "[ INFO: ... ]" and "[ BUG: ... ]"), no sleep in atomic context, no
#     slab allocator's report of a corrupted or doubly freed object
#     (2.6.28's DEBUG_SLAB), no interrupt that nobody handled, no leak, no
#     trace the unwinder could not follow;
#   -DCHECK=lockdep: lock validation was still on at the end (a report, or
#     a taint, turns it off for the rest of the boot);
#   -DCHECK=stress: the stress ran to its end and counted every kind of
#     operation;
#   -DCHECK=replay: the commands corpus was replayed to its end.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${LOG} lines)
if(CHECK STREQUAL "faults")
  set(patterns
    "BUG:" "WARNING:" "(^|[^A-Za-z])INFO: " "Oops" "Kernel panic" "Unable to handle kernel" "Internal error"
    "KASAN" "UBSAN" "DEBUG_LOCKS_WARN_ON" "turning off the locking correctness validator"
    "possible circular locking" "possible recursive locking" "inconsistent lock state"
    "sleeping function called from invalid context" "suspicious RCU usage"
    "kernel BUG at" "Bad page state" "[Ss]lab corruption" "slab error" "slab: double free"
    "slab: Internal list corruption" "nobody cared" "Disabling IRQ #"
    "unwind: " "kmemleak: .*suspected memory leak" "^guest-kmemleak: .*unreferenced object"
    "^guest-test contract: exit status [^0]")
  set(found "")
  foreach(line IN LISTS lines)
    foreach(pattern IN LISTS patterns)
      if(line MATCHES "${pattern}")
        list(APPEND found "${line}")
        break()
      endif()
    endforeach()
  endforeach()
  if(found)
    list(LENGTH found count)
    list(SUBLIST found 0 20 first)
    list(JOIN first "\n  " text)
    message(FATAL_ERROR "${count} lines of the serial log report a fault; the first:\n  ${text}")
  endif()
else()
  # A line the guest must have printed; otherwise the lines of the same
  # prefix say what happened.
  set(expected_lockdep "guest-lockdep: debug_locks 1")
  set(expected_stress "guest-stress: exit status 0")
  set(expected_replay "guest-replay: exit status 0")
  if(NOT DEFINED expected_${CHECK})
    message(FATAL_ERROR "unknown check '${CHECK}'")
  endif()
  if(NOT "${expected_${CHECK}}" IN_LIST lines)
    list(FILTER lines INCLUDE REGEX "^guest-${CHECK}: ")
    message(FATAL_ERROR "expected '${expected_${CHECK}}', the guest printed: '${lines}'")
  endif()
endif()
