# The guests whose kernels have fault finders on, included by CMakeLists.txt
# with stress_seconds set: the debug guest (HDMI_GUEST_KERNEL=6.1-debug,
# preset guest-debug: the device contract, the stress and the commands
# harness's corpus replayed, then a leak scan, tests/run-debug-tests) and
# the board's 2.6.28 (the lock validator and the checks it has: its usual
# tests, then the stress and the corpus, tests/run-tests). Their kernels
# report every fault their finders see on the console (loglevel=5:
# warnings and worse); STRESS_SECONDS on the kernel's command line reaches
# the script as a variable of its environment. The tests read the serial
# log: no report of a fault, lock validation still on at the end, the
# stress and the replay run to their end.
set(debug_append ${image_dir}/append)
file(WRITE ${debug_append} "loglevel=5 STRESS_SECONDS=${stress_seconds}\n")

add_executable(stress tests/stress.cpp)
hdmi_link_for_board(stress)
add_executable(commands_replay tests/commands_replay.cpp)
hdmi_link_for_board(commands_replay)
list(APPEND guest_test_programs stress commands_replay)
# The commands harness's seeds and the minimised corpus of a campaign, in
# /usr/share/commands and /usr/share/commands-minimised.
list(APPEND guest_data ${PROJECT_SOURCE_DIR}/fuzz/corpus/commands ${PROJECT_SOURCE_DIR}/fuzz/corpus/commands-minimised)

function(hdmi_add_fault_finder_tests)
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
