# The resource folder of each kiosk program: "<program>_files" beside the
# executable, in the build tree and wherever `cmake --install` puts it.
# Only the error page and the test-monitor shell page belong there; the demo
# start page (demo/) is added by scripts/run alone, so an installed kiosk
# never shadows the real start page.
include(GNUInstallDirs)

set(KIOSK_RESOURCE_FILES
    ${CMAKE_CURRENT_LIST_DIR}/error.html
    ${CMAKE_CURRENT_LIST_DIR}/testmonitor_shell.html)

# kiosk_add_resources(<program>): copies the resource files beside the
# program when it is built, and installs both.
function(kiosk_add_resources program)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${program}_files)
  set(outputs "")
  foreach(file IN LISTS KIOSK_RESOURCE_FILES)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${dir}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${dir}/${name}
      DEPENDS ${file}
      VERBATIM)
    list(APPEND outputs ${dir}/${name})
  endforeach()
  add_custom_target(${program}_resources DEPENDS ${outputs})
  add_dependencies(${program} ${program}_resources)

  # One install component per program, so that one program can be built
  # and installed alone.
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT ${program})
  install(FILES ${KIOSK_RESOURCE_FILES}
          DESTINATION ${CMAKE_INSTALL_BINDIR}/${program}_files
          COMPONENT ${program})
endfunction()
