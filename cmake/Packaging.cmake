# The Debian package: the two programs, the help file, a desktop entry and
# its icon, the system unit of the headless bridge and a user unit for a
# desktop login, and manual pages made from each program's --help.
# scripts/package.sh builds it; `cpack -G DEB` in a build folder does too.
include(GNUInstallDirs)

# The installed paths that the units and the desktop entry name.
set(BRELINT_PACKAGE_PREFIX /usr)
set(BIN_DIR ${BRELINT_PACKAGE_PREFIX}/bin)
set(LIBEXEC_DIR ${BRELINT_PACKAGE_PREFIX}/libexec/brelint)

set(pkg ${CMAKE_SOURCE_DIR}/packaging)
set(gen ${CMAKE_BINARY_DIR}/packaging)
configure_file(${pkg}/brelint-user.service.in ${gen}/user/brelint.service @ONLY)
configure_file(${pkg}/brelint.desktop.in ${gen}/brelint.desktop @ONLY)
configure_file(${pkg}/brelint-desktop.in ${gen}/brelint-desktop @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Manual pages from each program's --help text, gzipped as Debian wants
# them.
set(BRELINT_MAN_PAGES)
foreach(program brelint brelint-devsim)
  set(page ${gen}/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND sh ${pkg}/man-page.sh $<TARGET_FILE:${program}> ${pkg}/${program}.man ${PROJECT_VERSION} ${page}
    COMMAND gzip -9nf ${page}
    DEPENDS ${program} ${pkg}/man-page.sh ${pkg}/${program}.man
    COMMENT "Manual page of ${program} from its --help")
  list(APPEND BRELINT_MAN_PAGES ${page}.gz)
endforeach()

# The system unit takes the options the program understands.
add_custom_command(OUTPUT ${gen}/system/brelint.service
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:brelint> -DTEMPLATE=${pkg}/brelint.service.in
          -DOUTPUT=${gen}/system/brelint.service -DBIN_DIR=${BIN_DIR} -P ${pkg}/service-unit.cmake
  DEPENDS brelint ${pkg}/brelint.service.in ${pkg}/service-unit.cmake
  COMMENT "System unit of brelint")
add_custom_target(packaging_files ALL DEPENDS ${BRELINT_MAN_PAGES} ${gen}/system/brelint.service)

install(TARGETS brelint brelint-devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${gen}/brelint-desktop DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/brelint)
install(FILES ${pkg}/Pomoc.html DESTINATION ${CMAKE_INSTALL_DATADIR}/brelint)
install(FILES ${gen}/brelint.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/brelint.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${BRELINT_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${pkg}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/tools/devsim/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME README.devsim.md)
# Debian 12 keeps system units in /lib and user units in /usr/lib.
install(FILES ${gen}/system/brelint.service DESTINATION /lib/systemd/system)
install(FILES ${gen}/user/brelint.service DESTINATION lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${BRELINT_PACKAGE_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bridge between a point-of-sale application and fiscal devices")
# The long description under the summary line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The point-of-sale application drops receipt and command files into folders;
brelint prints them on the fiscal device (Tessaro, Quadrel, Miravel cash
registers and the Lumora fiscal printer) and archives them. With windows for
the operator, or headless as the system service brelint.service.
.
brelint-devsim simulates the fiscal devices for tests.")
set(CPACK_PACKAGE_CONTACT "Brelint developers <brelint@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
# The windows need a display plugin; the service does not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg}/postinst ${pkg}/prerm ${pkg}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
