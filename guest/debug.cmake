# The debug guest (HDMI_GUEST_KERNEL=6.1-debug, preset guest-debug), included by
# CMakeLists.txt: its kernel reports every fault its fault finders see on
# the console (loglevel=5: warnings and worse), and one boot runs the device
# contract, the stress and the commands harness's corpus replayed, then a
# leak scan (tests/run-debug-tests). The tests read the serial log: no report of a
# fault, and lock validation still on at the end.
set(debug_append ${image_dir}/append)
file(WRITE ${debug_append} "loglevel=5\n")

add_executable(stress tests/stress.cpp)
hdmi_link_for_board(stress)
add_executable(commands_replay tests/commands_replay.cpp)
hdmi_link_for_board(commands_replay)
list(APPEND guest_test_programs stress commands_replay)
# The commands harness's seeds and the minimised corpus of a campaign, in
# /usr/share/commands and /usr/share/commands-minimised.
list(APPEND guest_data ${PROJECT_SOURCE_DIR}/fuzz/corpus/commands ${PROJECT_SOURCE_DIR}/fuzz/corpus/commands-minimised)

set(guest_script ${guest_dir}/tests/run-debug-tests)
set(guest_seconds 600)

function(hdmi_add_debug_guest_tests)
  add_test(NAME guest.debug.NoFaultReported
    COMMAND ${CMAKE_COMMAND} -DLOG=${serial_log} -DCHECK=faults -P ${guest_dir}/check-debug-log.cmake)
  add_test(NAME guest.debug.LockValidationStaysOn
    COMMAND ${CMAKE_COMMAND} -DLOG=${serial_log} -DCHECK=lockdep -P ${guest_dir}/check-debug-log.cmake)
  add_test(NAME guest.debug.StressRan
    COMMAND ${CMAKE_COMMAND} -DLOG=${serial_log} -DCHECK=stress -P ${guest_dir}/check-debug-log.cmake)
  add_test(NAME guest.debug.CommandsCorpusReplayed
    COMMAND ${CMAKE_COMMAND} -DLOG=${serial_log} -DCHECK=replay -P ${guest_dir}/check-debug-log.cmake)
  set_tests_properties(guest.debug.NoFaultReported guest.debug.LockValidationStaysOn guest.debug.StressRan
    guest.debug.CommandsCorpusReplayed PROPERTIES FIXTURES_REQUIRED guest_boot LABELS guest)
endfunction()
