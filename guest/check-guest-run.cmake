# tools/guest-run on the installed guest: a script on its standard input
# with the DVI monitor's EDID (one block, where the default sink has two),
# whose output and exit status come back as guest-run prints them:
#   cmake -DGUEST_RUN=tools/guest-run -DGUEST=DIR -DEDID=dvi-monitor.hex
#         -DWORK=DIR -P check-guest-run.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/script.sh "wc -c < /lib/firmware/hdmi-sink.edid
orvexa3 > /dev/null 2>&1
echo \"orvexa3 status $?\"
exit 7
")
execute_process(COMMAND ${GUEST_RUN} --guest ${GUEST} --edid ${EDID}
                INPUT_FILE ${WORK}/script.sh
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 7)
  message(FATAL_ERROR "guest-run exited ${status}, not the script's 7:\n${output}${errors}")
endif()
if(NOT output MATCHES "^ *128\norvexa3 status 255\n--- exit status 7\n--- kernel log\n")
  message(FATAL_ERROR "guest-run printed, expected the sink's 128 bytes, orvexa3's usage status"
                      " and the script's exit status:\n${output}")
endif()
