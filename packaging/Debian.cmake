# What Debian's policy asks of the package beyond the program's own files:
# a lowercase command, a manual page, the Debian changelog and the revision.
# Included from packaging/CMakeLists.txt before CPack.

# A terminal user types the name in lower case; the link is made in the build
# tree too, so the tests can start the program by it.
file(CREATE_LINK Varnholt ${PROJECT_BINARY_DIR}/varnholt SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/varnholt DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual page and Debian changelog, compressed as Debian wants them: gzip -9
# without a name or time stamp, so the package is reproducible.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(debian_docs)
foreach(doc Varnholt.1 changelog.Debian)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${doc}.gz
        COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/${doc}
                > ${CMAKE_CURRENT_BINARY_DIR}/${doc}.gz
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${doc} VERBATIM)
    list(APPEND debian_docs ${CMAKE_CURRENT_BINARY_DIR}/${doc}.gz)
endforeach()
add_custom_target(varnholt_debian_docs ALL DEPENDS ${debian_docs})
file(CREATE_LINK Varnholt.1.gz ${CMAKE_CURRENT_BINARY_DIR}/varnholt.1.gz SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Varnholt.1.gz ${CMAKE_CURRENT_BINARY_DIR}/varnholt.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnholt)

# The Debian revision: varnholt_0.96b-1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

# Checked on a headless Weston: with Qt's Wayland plugin the program starts
# natively and keeps its fixed size (without it, Qt falls back to XWayland).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")

install(FILES lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME varnholt)
