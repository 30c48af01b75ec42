# Gives a Windows program its icon, version information and manifest:
#   kovit_windows_resources(TARGET "File description")
# The icon is the one the program's artwork draws (tools/program_icon), kept in packaging/windows because
# the cross build cannot run a Linux tool; a Linux test checks that it is still the same.
set(KOVIT_WINDOWS_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/kovit-tester.ico)
function(kovit_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(KOVIT_WINDOWS_NAME ${target})
  set(KOVIT_WINDOWS_DESCRIPTION ${description})
  set(KOVIT_WINDOWS_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/kovit.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kovit-tester.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
