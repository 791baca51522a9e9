# Reads, from the serial log of the guest's boot (tests/run-tests), how
# hdmid followed the displays: up on the boot television (HDMI, VIC 16),
# up on the DVI monitor (640x480, VIC 1), up on the television again, each
# change with the cable dropped between, and up on it once more after the
# cable dropped and rose; stopped by SIGTERM, exit status 0.
#   cmake -DLOG=serial.log -P check-hdmid.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${LOG} log)
string(REPLACE "\r" "" log "${log}")

include(${CMAKE_CURRENT_LIST_DIR}/serial-log.cmake)
serial_log_section("${log}" "guest-hdmid: events" "guest-hdmid: exit status" events)
string(REGEX MATCH "guest-hdmid: exit status ([0-9]+)" _ "${log}")
set(status ${CMAKE_MATCH_1})

set(ups "")
set(downs "")
string(REPLACE "\n" ";" lines "${events}")
foreach(line ${lines})
  if(line MATCHES "^{\"event\":\"up\",\"signal\":\"([A-Z]+)\",\"vic\":([0-9]+),")
    list(APPEND ups "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
  elseif(line MATCHES "^{\"event\":\"down\",\"reason\":\"([^\"]*)\"}$")
    list(APPEND downs "${CMAKE_MATCH_1}")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "hdmid in the guest: an event that is neither up nor down: ${line}")
  endif()
endforeach()

set(problems "")
if(NOT ups STREQUAL "HDMI 16;DVI 1;HDMI 16;HDMI 16")
  string(APPEND problems "its outputs were '${ups}', not 'HDMI 16;DVI 1;HDMI 16;HDMI 16'\n")
endif()
list(LENGTH downs count)
list(FILTER downs EXCLUDE REGEX "^display disconnected$")
if(NOT downs STREQUAL "stopped by SIGTERM" OR count LESS 4)
  string(APPEND problems "its downs were not three disconnections and the stop: '${downs}' (${count})\n")
endif()
if(NOT status STREQUAL "0")
  string(APPEND problems "its exit status was '${status}'\n")
endif()
if(problems)
  message(FATAL_ERROR "hdmid in the guest:\n${problems}events:\n${events}")
endif()
