cmake_minimum_required(VERSION 3.25)
# A program for the board is built from the driver's shared headers, the
# user-side library and the program's own sources: nothing of the simulated
# board (namespace sim), which is host only.
#   cmake -DNM=nm -DPROGRAM=board/hdmid -P check_board_program_code.cmake
execute_process(COMMAND ${NM} -C --defined-only ${PROGRAM}
                OUTPUT_VARIABLE defined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n]*[ :(<,]sim::[^\n]*" simulator "${defined}")
if(NOT defined MATCHES "[ \t]main\n")
  message(FATAL_ERROR "${PROGRAM}: no symbol table to check (no main among its symbols)")
endif()
if(simulator)
  list(LENGTH simulator count)
  list(SUBLIST simulator 0 5 first)
  list(JOIN first "\n  " text)
  message(FATAL_ERROR "${PROGRAM} holds ${count} symbols of the simulated board; the first:\n  ${text}")
endif()
