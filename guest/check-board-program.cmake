# Reads, from the serial log of the guest's boot (tests/run-tests), how a
# program of the board ran there:
#   cmake -DLOG=serial.log -DPROGRAM=NAME -DSTATUS=N -DLINE=REGEX -P check-board-program.cmake
#     passes when the program exited with status N, its output holding a
#     line that matches REGEX (it ran its main on the guest's kernel);
#   cmake -DLOG=serial.log -DTERMINAL=LAST_REPORT_LINE -P check-board-program.cmake
#     passes when orvexa3's run with the console as its standard output
#     printed its report's last line before it was stopped, and exited 0.
cmake_minimum_required(VERSION 3.25)
file(READ ${LOG} log)

# The text of the log between two marker lines.
function(section begin end out)
  string(FIND "${log}" "${begin}\n" start)
  string(FIND "${log}" "${end}" stop)
  if(start LESS 0 OR stop LESS start)
    message(FATAL_ERROR "the guest did not report '${begin}' .. '${end}'")
  endif()
  string(LENGTH "${begin}\n" skip)
  math(EXPR start "${start} + ${skip}")
  math(EXPR length "${stop} - ${start}")
  string(SUBSTRING "${log}" ${start} ${length} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(DEFINED TERMINAL)
  section("guest-terminal: begin" "guest-terminal: stopped" before)
  if(NOT before MATCHES "\n *${TERMINAL}")
    message(FATAL_ERROR "orvexa3's report was not on the terminal before it was stopped"
                        " (its output buffered whole):\n${before}")
  endif()
  if(NOT log MATCHES "guest-terminal: exit status 0\n")
    message(FATAL_ERROR "orvexa3 on the terminal did not exit 0")
  endif()
  return()
endif()

section("guest-board ${PROGRAM}: output" "guest-board ${PROGRAM}: exit status" output)
string(REGEX MATCH "guest-board ${PROGRAM}: exit status ([0-9]+)" _ "${log}")
if(NOT CMAKE_MATCH_1 STREQUAL STATUS OR NOT output MATCHES "(^|\n)${LINE}")
  message(FATAL_ERROR "${PROGRAM} in the guest: exit status ${CMAKE_MATCH_1}, not ${STATUS}, or no line"
                      " '${LINE}' in its output:\n${output}")
endif()
