# The Debian package, made with CPack: `./dev package` (or the "package"
# presets: configure, build, then `cpack --preset package`).
#
# The package build installs into /usr, so GNUInstallDirs puts the libraries
# under lib/<multiarch>; CPack stages that install and packs it as it is. The
# package's own files (its copyright and its Debian changelog) are added here.

option(VESK_DEBIAN_PACKAGE "Install the files that only the Debian package carries" OFF)

set(VESK_PACKAGE_NAME vesk-evdevkeyboard)
set(VESK_PACKAGE_MAINTAINER "Vesk EvdevKeyboard maintainers <maintainers@users.noreply.c-seed-b6510e7f.example>"
    CACHE STRING "The Maintainer field of the package and its changelog")
set(VESK_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VESK_PACKAGE_NAME})

install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright DESTINATION ${VESK_PACKAGE_DOC_DIR})

set(package_files ${CMAKE_BINARY_DIR}/package)
if(VESK_DEBIAN_PACKAGE)
  # One entry for the version being packed; its date honours SOURCE_DATE_EPOCH.
  string(TIMESTAMP VESK_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.Debian.in ${package_files}/changelog.Debian @ONLY)
  find_program(VESK_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${package_files}/changelog.Debian.gz
                     COMMAND ${VESK_GZIP} -9 -n -f -k changelog.Debian
                     DEPENDS ${package_files}/changelog.Debian
                     WORKING_DIRECTORY ${package_files}
                     COMMENT "Compressing the Debian changelog")
  add_custom_target(vesk_debian_changelog ALL DEPENDS ${package_files}/changelog.Debian.gz)
  install(FILES ${package_files}/changelog.Debian.gz DESTINATION ${VESK_PACKAGE_DOC_DIR})
endif()

# The framework library sits in the loader's own folder: installing or removing
# the package has ldconfig update its cache. (CPack's postinst and postrm call
# ldconfig as well, the old way; the trigger is what Debian asks for.)
file(WRITE ${package_files}/control/triggers "activate-noawait ldconfig\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VESK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VESK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard input plugin of the Vesk framework for Linux event devices")
# The keymaps that the build ships, by name, as lines of the description.
get_property(keymaps GLOBAL PROPERTY VESK_SHIPPED_KEYMAP_NAMES)
list(LENGTH keymaps keymap_count)
set(keymap_lines)
set(line)
foreach(name IN LISTS keymaps)
  string(LENGTH "${line} ${name}" width)
  if(line AND width GREATER 72)
    string(APPEND keymap_lines "${line}\n")
    set(line)
  endif()
  if(line)
    string(APPEND line " ")
  endif()
  string(APPEND line "${name}")
endforeach()
string(APPEND keymap_lines "${line}")
set(CPACK_PACKAGE_DESCRIPTION
    "Vesk applications that run straight on a Linux console or an embedded display
load this plugin to read their keyboards from the event devices
(/dev/input/event*). It translates key codes through the built-in US layout
or a keymap file, handles dead keys and a compose key, keeps the lock LEDs in
step and posts every key press, repeat and release to the framework.
.
The package holds the framework library, the plugin module, keyview (which
shows what the plugin reports, with a recorded demo to run under umockdev),
vmaptool (which makes, edits and converts .vmap keymap files) and
${keymap_count} keymaps, which keymap=NAME finds (us is the built-in US layout;
a name of two layouts joined by a comma switches between them with Alt+Shift):
${keymap_lines}")
# Installed paths are those of the configured prefix (/usr for the package).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VESK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the libraries that the binaries link (dpkg-shlibdeps), and
# a shlibs file for the framework library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# What the tools need beside the libraries they link: libxkbcommon (whose
# package brings xkb-data, the layouts that vmaptool from-xkb converts) reads
# its Compose tables, which dead keys compose by, from libx11-data; the demo
# of keyview(1) runs under umockdev.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libx11-data)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS umockdev)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_files}/control/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
