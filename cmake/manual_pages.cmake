# Manual pages, written in scdoc's source format beside the program they
# describe, rendered by scdoc, without hyphenation (names of options and
# faults are not split) and compressed as Debian installs them:
#   hdmi_add_manual_page(SOURCE COMPONENT)     SOURCE: NAME.SECTION.scd
# Without scdoc (a build that only runs the programs) there are none.
find_program(HDMI_SCDOC scdoc)
if(NOT HDMI_SCDOC)
  message(STATUS "scdoc not found: manual pages are not built or installed")
endif()

function(hdmi_add_manual_page source component)
  if(NOT HDMI_SCDOC)
    return()
  endif()
  get_filename_component(page ${source} NAME_WLE)
  string(REGEX MATCH "[0-9]$" section ${page})
  set(rendered ${PROJECT_BINARY_DIR}/man/${page})
  add_custom_command(OUTPUT ${rendered}.gz
    COMMAND sh -c "\"$0\" < \"$1\" > \"$2\" && sed -i '/^\\.TH /a .nh' \"$2\" && gzip -9nf \"$2\""
            ${HDMI_SCDOC} ${source} ${rendered}
    DEPENDS ${source}
    COMMENT "Manual page ${page}"
    VERBATIM)
  add_custom_target(manual_page_${page} ALL DEPENDS ${rendered}.gz)
  install(FILES ${rendered}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
