# What `cmake --install` places under its prefix: the program, its assets where it looks for them
# (../share/convoy/assets from its own folder), the manual page made from the help text, the
# desktop entry, the AppStream metainfo, the icon and the licences.
set(CONVOY_APP_ID net.convoy.Convoy)
install(TARGETS convoy RUNTIME DESTINATION bin)
install(DIRECTORY "${CONVOY_ASSETS_DIR}/" DESTINATION share/convoy/assets)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/${CONVOY_APP_ID}.desktop" DESTINATION share/applications)
configure_file("${CMAKE_SOURCE_DIR}/packaging/${CONVOY_APP_ID}.metainfo.xml.in"
  "${CMAKE_BINARY_DIR}/packaging/${CONVOY_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${CONVOY_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/convoy.svg" DESTINATION share/icons/hicolor/scalable/apps
  RENAME ${CONVOY_APP_ID}.svg)
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" "${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES.md" "${CMAKE_SOURCE_DIR}/CHANGELOG.md"
  DESTINATION share/doc/convoy)

# The manual page says what `convoy --help` says: both come from src/app/help.txt.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(CONVOY_MAN_PAGE "${CMAKE_BINARY_DIR}/convoy.6")
  add_custom_command(OUTPUT "${CONVOY_MAN_PAGE}"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/scripts/help-to-man.py" "${CMAKE_SOURCE_DIR}/src/app/help.txt"
      "${PROJECT_VERSION}" "${CONVOY_MAN_PAGE}"
    DEPENDS "${CMAKE_SOURCE_DIR}/scripts/help-to-man.py" "${CMAKE_SOURCE_DIR}/src/app/help.txt"
    COMMENT "Writing the manual page convoy.6" VERBATIM)
  add_custom_target(convoy_manual ALL DEPENDS "${CONVOY_MAN_PAGE}")
  install(FILES "${CONVOY_MAN_PAGE}" DESTINATION share/man/man6)
else()
  message(WARNING "python3 not found: the manual page convoy.6 is not made or installed")
endif()
