# Reads the guest's device contract from the serial log of its boot:
#   cmake -DLOG=serial.log -DCHECK=NAME -P check-contract.cmake
#     passes when the guest reported "guest-test NAME: ok";
#   cmake -DLOG=serial.log "-DCHECKS=NAME;..." -P check-contract.cmake
#     passes when every check the guest reported is one of CHECKS and the
#     contract program exited 0.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${LOG} lines REGEX "^guest-test ")
if(DEFINED CHECK)
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "guest-test ${CHECK}: ok")
      return()
    elseif(line MATCHES "^guest-test ${CHECK}: FAIL (.*)$")
      message(FATAL_ERROR "${CHECK}: ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  message(FATAL_ERROR "${CHECK}: the guest did not report it")
endif()

set(unknown "")
set(contract_status "")
foreach(line ${lines})
  string(STRIP "${line}" line)
  if(line MATCHES "^guest-test contract: exit status (.*)$")
    set(contract_status ${CMAKE_MATCH_1})
  elseif(line MATCHES "^guest-test ([^:]*):")
    if(NOT CMAKE_MATCH_1 IN_LIST CHECKS)
      list(APPEND unknown ${CMAKE_MATCH_1})
    endif()
  endif()
endforeach()
if(unknown)
  message(FATAL_ERROR "checks the guest reported that have no test here: ${unknown}")
endif()
if(NOT contract_status STREQUAL "0")
  message(FATAL_ERROR "the contract program's exit status: '${contract_status}'")
endif()
