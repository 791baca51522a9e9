# Compiles a C++ fixture as an object of kestrix.ko might be and runs
# modules/hdmi/check-kernel-object on it:
#   cmake -DCXX=... -DCROSS_COMPILE=... -DCHECKER=... -DSOURCE=... -DOBJECT=...
#         "-DFLAGS=..." "-DRELOCATIONS=..." -DEXPECT=refused|accepted [-DREASON=TEXT]
#         -P check-object-check.cmake
# RELOCATIONS are the types the module loader applies; REASON is a line the
# checker must give for a refused object.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CXX} -std=gnu++20 -O2 -ffreestanding -fno-rtti ${FLAGS} -c ${SOURCE} -o ${OBJECT}
  RESULT_VARIABLE compiled ERROR_VARIABLE compile_errors)
if(NOT compiled EQUAL 0)
  message(FATAL_ERROR "the fixture did not compile: ${compile_errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=NM --unset=READELF CROSS_COMPILE=${CROSS_COMPILE}
                        sh ${CHECKER} ${OBJECT} ${RELOCATIONS}
  RESULT_VARIABLE checked ERROR_VARIABLE said)
if(EXPECT STREQUAL "accepted" AND NOT checked EQUAL 0)
  message(FATAL_ERROR "refused: ${said}")
elseif(EXPECT STREQUAL "refused")
  if(checked EQUAL 0)
    message(FATAL_ERROR "accepted")
  elseif(DEFINED REASON AND NOT said MATCHES "${REASON}")
    message(FATAL_ERROR "refused for another reason than '${REASON}': ${said}")
  endif()
endif()
