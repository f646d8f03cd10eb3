# The lowercase command and the manual page. Included from
# packaging/CMakeLists.txt.

# A terminal user types the name in lower case; the link is made in the build
# tree too, so the tests can start the program by it.
file(CREATE_LINK Varnholt ${PROJECT_BINARY_DIR}/varnholt SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/varnholt DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page compressed as Debian wants it: gzip -9 without a name or
# time stamp, so the package is reproducible.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/Varnholt.1.gz
    COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/Varnholt.1
            > ${CMAKE_CURRENT_BINARY_DIR}/Varnholt.1.gz
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Varnholt.1 VERBATIM)
add_custom_target(varnholt_man ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/Varnholt.1.gz)
file(CREATE_LINK Varnholt.1.gz ${CMAKE_CURRENT_BINARY_DIR}/varnholt.1.gz SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Varnholt.1.gz ${CMAKE_CURRENT_BINARY_DIR}/varnholt.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
