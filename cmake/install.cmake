# Installation and packages, included at the end of the top-level
# CMakeLists.txt:
#   cmake --install BUILD [--prefix DIR]
#   cpack -G DEB   (in a Linux build; installs under /usr)
#   cpack -G ZIP   (in a Windows build; one folder)
# Configure a Linux build that becomes a package with
# -DCMAKE_INSTALL_PREFIX=/usr, so that what is written into the man page
# matches where the package puts the files.
include(GNUInstallDirs)

set(tintgrove_packaging ${PROJECT_SOURCE_DIR}/packaging)
# No real address has been chosen yet: set one when making a release.
set(TINTGROVE_PACKAGE_MAINTAINER "Tintgrove maintainers <maintainers@tintgrove.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
# The Debian revision: the package's own version after the program's.
set(TINTGROVE_DEB_RELEASE 1)
set(tintgrove_generated ${PROJECT_BINARY_DIR}/packaging)
file(GLOB tintgrove_examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.json)

# The version resource of tintgrove.exe takes four numbers.
set(tintgrove_numbers)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND tintgrove_numbers 0)
  else()
    list(APPEND tintgrove_numbers ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN tintgrove_numbers "," TINTGROVE_VERSION_NUMBERS)
list(JOIN tintgrove_numbers "." TINTGROVE_VERSION_DOTTED)
configure_file(${tintgrove_packaging}/tintgrove_version.h.in
               ${tintgrove_generated}/tintgrove_version.h @ONLY)

if(WIN32)
  # Everything in one folder: started from there, the program finds the
  # table next to it.
  set_property(SOURCE src/run/tintgrove.rc APPEND PROPERTY
               INCLUDE_DIRECTORIES ${tintgrove_generated} ${tintgrove_packaging}/icons)
  # The manifest names the same version.
  configure_file(${PROJECT_SOURCE_DIR}/src/run/tintgrove.manifest.in
                 ${tintgrove_generated}/tintgrove.manifest @ONLY)
  set_property(SOURCE src/run/tintgrove.rc APPEND PROPERTY OBJECT_DEPENDS
               ${tintgrove_generated}/tintgrove_version.h
               ${tintgrove_generated}/tintgrove.manifest
               ${tintgrove_packaging}/icons/tintgrove.ico)
  configure_file(${tintgrove_packaging}/README-windows.txt
                 ${tintgrove_generated}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS tintgrove RUNTIME DESTINATION .)
  # The installer: wixl (Debian's wixl package) builds the .msi from the
  # same files, "cmake --build BUILD --target msi".
  find_program(TINTGROVE_WIXL wixl)
  if(TINTGROVE_WIXL)
    # wixl takes its files by names relative to the folder it runs in: the
    # installer's files are gathered in one.
    set(tintgrove_msi_dir ${PROJECT_BINARY_DIR}/msi)
    set(TINTGROVE_MSI_VERSION ${PROJECT_VERSION})
    set(TINTGROVE_WXS_EXAMPLES "")
    set(tintgrove_msi_files ${PROJECT_SOURCE_DIR}/data/hex-bin.txt ${tintgrove_examples}
        ${tintgrove_generated}/README.txt ${tintgrove_generated}/LICENSE.txt
        ${tintgrove_packaging}/icons/tintgrove.ico)
    foreach(example ${tintgrove_examples})
      get_filename_component(name ${example} NAME)
      string(APPEND TINTGROVE_WXS_EXAMPLES
        "            <File Id=\"example_${name}\" Name=\"${name}\" Source=\"${name}\"/>\n")
    endforeach()
    configure_file(${tintgrove_packaging}/tintgrove.wxs.in
                   ${tintgrove_msi_dir}/tintgrove.wxs @ONLY)
    set(tintgrove_msi ${PROJECT_BINARY_DIR}/tintgrove-${PROJECT_VERSION}-win64.msi)
    add_custom_command(OUTPUT ${tintgrove_msi}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tintgrove> ${tintgrove_msi_files}
              ${tintgrove_msi_dir}
      COMMAND ${CMAKE_STRIP} ${tintgrove_msi_dir}/$<TARGET_FILE_NAME:tintgrove>
      COMMAND ${TINTGROVE_WIXL} -a x64 -o ${tintgrove_msi} tintgrove.wxs
      WORKING_DIRECTORY ${tintgrove_msi_dir}
      DEPENDS tintgrove ${tintgrove_msi_dir}/tintgrove.wxs ${tintgrove_msi_files}
      COMMENT "Building the installer ${tintgrove_msi}" VERBATIM)
    add_custom_target(msi DEPENDS ${tintgrove_msi})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${tintgrove_generated}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES data/hex-bin.txt ${tintgrove_examples}
                ${tintgrove_generated}/README.txt ${tintgrove_generated}/LICENSE.txt
          DESTINATION .)
else()
  set(TINTGROVE_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tintgrove)
  set(tintgrove_docdir ${CMAKE_INSTALL_DATADIR}/doc/tintgrove)
  set(TINTGROVE_DOC_DIR ${CMAKE_INSTALL_FULL_DATADIR}/doc/tintgrove)
  configure_file(${tintgrove_packaging}/tintgrove.1.in
                 ${tintgrove_generated}/tintgrove.1 @ONLY)
  # The Debian way: a machine-readable copyright holding the licence text
  # (continuation lines start with a space, an empty line is " ."), and the
  # changelog of the package.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE tintgrove_license)
  string(FIND "${tintgrove_license}" "Permission" tintgrove_start)
  string(SUBSTRING "${tintgrove_license}" ${tintgrove_start} -1 tintgrove_license)
  string(STRIP "${tintgrove_license}" tintgrove_license)
  string(REPLACE "\n\n" "\n.\n" tintgrove_license "${tintgrove_license}")
  string(REPLACE "\n" "\n " tintgrove_license "${tintgrove_license}")
  set(TINTGROVE_LICENSE_PARAGRAPHS " ${tintgrove_license}")
  configure_file(${tintgrove_packaging}/debian-copyright.in
                 ${tintgrove_generated}/copyright @ONLY)
  set(TINTGROVE_DEB_VERSION ${PROJECT_VERSION}-${TINTGROVE_DEB_RELEASE})
  configure_file(${tintgrove_packaging}/debian-changelog.in
                 ${tintgrove_generated}/changelog.Debian @ONLY)
  # Compressed as Debian wants them: the most, and no name or time stamp in
  # the gzip header, so that the same sources give the same bytes.
  foreach(doc tintgrove.1 changelog.Debian)
    add_custom_command(OUTPUT ${tintgrove_generated}/${doc}.gz
      COMMAND gzip -9n -c ${tintgrove_generated}/${doc} > ${tintgrove_generated}/${doc}.gz
      DEPENDS ${tintgrove_generated}/${doc}
      COMMENT "Compressing ${doc}" VERBATIM)
  endforeach()
  add_custom_target(tintgrove_docs ALL DEPENDS
    ${tintgrove_generated}/tintgrove.1.gz ${tintgrove_generated}/changelog.Debian.gz)
  install(TARGETS tintgrove RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES data/hex-bin.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/tintgrove)
  install(FILES ${tintgrove_examples}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/tintgrove/examples)
  install(FILES ${tintgrove_packaging}/tintgrove.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${tintgrove_generated}/tintgrove.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${tintgrove_packaging}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tintgrove)
  install(FILES ${tintgrove_generated}/copyright
                ${tintgrove_generated}/changelog.Debian.gz
          DESTINATION ${tintgrove_docdir})
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${tintgrove_packaging}/icons/tintgrove-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tintgrove.png)
  endforeach()
  install(FILES ${tintgrove_packaging}/icons/tintgrove.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_PACKAGE_NAME tintgrove)
set(CPACK_PACKAGE_VENDOR orlavex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "colour gradient to POV-Ray color_map converter")
# Lines of the Debian package's long description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tintgrove reads a colour gradient as a gradient editor writes it (.json)"
  "and writes a POV-Ray include file next to it that declares the gradient"
  "as a color_map. It asks for the file with a dialog (zenity) or in the"
  "terminal, or takes it on the command line.")
set(CPACK_PACKAGE_CONTACT ${TINTGROVE_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${TINTGROVE_DEB_RELEASE})
  # What the program needs at run time, as dpkg-shlibdeps finds it in the
  # binary. The desktop's dialogs need zenity (without it the menu entry can
  # only say that it is missing); rendering the result needs POV-Ray.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "povray")
endif()
set(CPACK_TINTGROVE_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_TINTGROVE_LINK_STATIC ${TINTGROVE_LINK_STATIC})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
include(CPack)
