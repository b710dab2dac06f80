# The Debian package: `cpack -G DEB` in the build folder makes pelmora_<version>_<arch>.deb of
# what `cmake --install` installs, under /usr. dpkg-shlibdeps (Debian package dpkg-dev) finds the
# run-time libraries' packages. The mime, icon, desktop and man-page caches are refreshed by the
# triggers of shared-mime-info, hicolor-icon-theme, desktop-file-utils and man-db; the package
# needs no scripts of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pelmora")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for texture archives (.plq) with cube maps and normal maps")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Pelmora edits texture archives: a tree of folders holding named textures, each\n"
  "texture up to 255 faces (power-of-two pictures, normal maps, cube maps) stored raw, with the\n"
  "Sector palette codec or with bzip2. The package holds the editor (pelmora) and the\n"
  "command-line tool plq, which also draws archive thumbnails for file managers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pelmora developers <pelmora@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not needed to run, but what makes the desktop see the type, the icons and the entry at once, and
# what loads plq's completion in bash (the file the package puts into its completions folder).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme, bash-completion")
include(CPack)
