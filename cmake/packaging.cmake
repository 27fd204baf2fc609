# Installing (make install: PREFIX, DESTDIR) and the Debian package (make deb, CPack).
#
#   PREFIX/lib/zezivo/zezivo                the host; PREFIX/bin/zezivo links to it, so the
#   PREFIX/lib/zezivo/Zezivo_DE2_130.dev    host folder (beside which the module, the Qt
#   PREFIX/lib/zezivo/*_qt.so               renderers of both, Profiles and Data live) is
#   PREFIX/lib/zezivo/Profiles/, Data/      PREFIX/lib/zezivo
#   PREFIX/lib/cups/filter/rastertozezivo   the CUPS filter (CUPS's own folder when PREFIX=/usr)
#   PREFIX/share/ppd/zezivo/ri2-130.ppd     the PPD (lpadmin -m and the printer dialogs list it)
#   PREFIX/share/doc/zezivo/                README and the pictures of the windows
#
# The programs find each other relative to their own folders first, so an installed tree
# works wherever it was put; the paths compiled in (ZEZIVO_INSTALLED_*) come last.
install(TARGETS zezivo RUNTIME DESTINATION ${ZEZIVO_INSTALL_LIBDIR})
install(TARGETS zezivo_module LIBRARY DESTINATION ${ZEZIVO_INSTALL_LIBDIR})
# The Qt renderers of the module and the host, which they load from their own folder when
# they first show a window.
if(TARGET zezivo_qt_library)
  install(TARGETS zezivo_qt_library zezivo_host_qt_library
          LIBRARY DESTINATION ${ZEZIVO_INSTALL_LIBDIR})
endif()
install(TARGETS rastertozezivo RUNTIME DESTINATION ${ZEZIVO_INSTALL_FILTERDIR})
install(FILES ${PROJECT_BINARY_DIR}/ri2-130.ppd DESTINATION ${ZEZIVO_INSTALL_PPDDIR})
install(DIRECTORY DESTINATION ${ZEZIVO_INSTALL_LIBDIR}/Profiles)
install(DIRECTORY DESTINATION ${ZEZIVO_INSTALL_LIBDIR}/Data)
# The help texts of the settings dialog, found in the data folder.
install(FILES plugin/data/Rezevu_RI2_130.ini DESTINATION ${ZEZIVO_INSTALL_LIBDIR}/Data)
install(FILES README.md DESTINATION share/doc/zezivo)
install(DIRECTORY docs/ DESTINATION share/doc/zezivo/pictures FILES_MATCHING PATTERN "*.png")
# bin/zezivo -> ../lib/zezivo/zezivo, made at install time below DESTDIR.
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${ZEZIVO_INSTALL_LIBDIR}/zezivo \"\${bin}/zezivo\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/zezivo -> ../${ZEZIVO_INSTALL_LIBDIR}/zezivo\")")

# ---- The Debian package -------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zezivo)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "Zezivo DE2-130 driver project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Rezevu RI2-130 printer driver: the Quillmont plug-in, its host and a CUPS driver")
set(CPACK_PACKAGE_DESCRIPTION
    "The printer-driver plug-in Zezivo_DE2_130.dev of the Quillmont RIP host for the Rezevu\n\
RI2-130 wide-format inkjet, the command-line host zezivo, and the RI2-130 as a CUPS\n\
printer (PPD and the raster filter rastertozezivo), so any application prints to it.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zezivo DE2-130 driver project <zezivo@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link, found by dpkg-shlibdeps; CUPS (with its driver list, so
# lpadmin -m finds the PPD) and its filters (raster from pictures, and from PDF through
# Ghostscript) to print from applications.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libtiff, cairo and fontconfig are loaded when first needed (a TIFF picture read, text
# drawn), so no program names them for dpkg-shlibdeps: their packages are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "cups, cups-client, cups-filters, ghostscript, libtiff6, libcairo2, libfontconfig1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "icc-profiles-free")
# The queues' settings folders belong to the user that runs the filters (lp).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
