# Runs a program as its user does and checks its exit status and what it
# prints on standard output:
#   cmake "-DCOMMAND=program;arg..." -DEXPECT_STATUS=N "-DEXPECT_LINE=text"
#         -P expect_run.cmake
# COMMAND is a list (with an emulator in front when cross compiling);
# standard output must be exactly EXPECT_LINE and one newline.
execute_process(COMMAND ${COMMAND}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL EXPECT_STATUS OR NOT out STREQUAL "${EXPECT_LINE}\n")
  list(JOIN COMMAND " " shown)
  message(FATAL_ERROR "${shown}\n"
    "exit status: ${status}, expected ${EXPECT_STATUS}\n"
    "standard output: [${out}], expected [${EXPECT_LINE}\\n]\n"
    "standard error: [${err}]")
endif()
