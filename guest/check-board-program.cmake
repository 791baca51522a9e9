# Reads, from the serial log of the guest's boot (tests/run-tests), how a
# program of the board ran there:
#   cmake -DLOG=serial.log -DPROGRAM=NAME -DSTATUS=N -DLINE=REGEX -P check-board-program.cmake
#     passes when the program exited with status N, its output holding a
#     line that matches REGEX (it ran its main on the guest's kernel);
#   cmake -DLOG=serial.log -DTERMINAL=LINE -P check-board-program.cmake
#     passes when the program run with the console as its standard output
#     (tests/terminal_output) printed LINE a second after it started, while
#     it still ran, and exited 0.
cmake_minimum_required(VERSION 3.25)
file(READ ${LOG} log)

include(${CMAKE_CURRENT_LIST_DIR}/serial-log.cmake)

if(DEFINED TERMINAL)
  serial_log_section("${log}" "guest-terminal: begin" "guest-terminal: one second" before)
  if(NOT before STREQUAL "${TERMINAL}\n")
    message(FATAL_ERROR "the line was not on the terminal a second after the program started"
                        " (its output buffered whole): '${before}'")
  endif()
  if(NOT log MATCHES "guest-terminal: exit status 0\n")
    message(FATAL_ERROR "the program on the terminal did not exit 0")
  endif()
  return()
endif()

serial_log_section("${log}" "guest-board ${PROGRAM}: output" "guest-board ${PROGRAM}: exit status" output)
string(REGEX MATCH "guest-board ${PROGRAM}: exit status ([0-9]+)" _ "${log}")
if(NOT CMAKE_MATCH_1 STREQUAL STATUS OR NOT output MATCHES "(^|\n)${LINE}")
  message(FATAL_ERROR "${PROGRAM} in the guest: exit status ${CMAKE_MATCH_1}, not ${STATUS}, or no line"
                      " '${LINE}' in its output:\n${output}")
endif()
