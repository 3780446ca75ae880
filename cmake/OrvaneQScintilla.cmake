# The editor control's library, QScintilla, as the target orvane_qscintilla: built from its source
# without assertions by tools/qscintilla/build.sh (kept in the user's cache, so that only the first
# configure on a machine builds it), linked by full path with its folder in the programs' RUNPATH, and
# compiled against the headers of that same build (searched before Qt's own include folders, where
# a system copy of the library's headers may also be).
set(ORVANE_QSCINTILLA_PREFIX "" CACHE PATH
  "A folder holding lib/libqscintilla2_qt6.so and include/Qsci (empty: built by tools/qscintilla/build.sh)")
# The test build (with the sanitizers) links the copy built with the library's own assertions on
# (lib-checked/, beside the program build's lib/ under the same headers), so that the tests and random
# runs see the control's invariant checks fail; the program keeps the one without them.
if(ORVANE_SANITIZE)
  set(_qsci_variant --checked)
  set(_qsci_libdir lib-checked)
else()
  set(_qsci_variant)
  set(_qsci_libdir lib)
endif()
orvane_dependency_prefix(_qsci_prefix ORVANE_QSCINTILLA_PREFIX tools/qscintilla/build.sh "Building QScintilla"
  ${_qsci_variant})
if(ORVANE_QSCINTILLA_PREFIX AND NOT EXISTS ${_qsci_prefix}/${_qsci_libdir}/libqscintilla2_qt6.so)
  # A library built elsewhere comes in one copy.
  set(_qsci_libdir lib)
endif()
set(_qsci_lib ${_qsci_prefix}/${_qsci_libdir}/libqscintilla2_qt6.so)
if(NOT EXISTS ${_qsci_lib} OR NOT EXISTS ${_qsci_prefix}/include/Qsci/qsciscintilla.h)
  message(FATAL_ERROR "No QScintilla library and headers under ${_qsci_prefix}")
endif()
message(STATUS "QScintilla: ${_qsci_prefix}")
# The build script's sources and patches decide the folder: a change to them configures again, and
# so does a patch added or taken away (the list is checked at each build).
file(GLOB _qsci_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/qscintilla/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qsci_inputs})

find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
add_library(orvane_qscintilla SHARED IMPORTED GLOBAL)
set_target_properties(orvane_qscintilla PROPERTIES
  IMPORTED_LOCATION ${_qsci_lib}
  IMPORTED_SONAME libqscintilla2_qt6.so.15
  IMPORTED_NO_SYSTEM ON
  INTERFACE_INCLUDE_DIRECTORIES ${_qsci_prefix}/include
  INTERFACE_COMPILE_DEFINITIONS QSCINTILLA_DLL
  INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
# An installed program finds the library beside it (app/CMakeLists.txt gives it that RUNPATH).
file(REAL_PATH ${_qsci_lib} _qsci_real)
install(FILES ${_qsci_real} DESTINATION lib/orvane RENAME libqscintilla2_qt6.so.15)
if(EXISTS ${_qsci_prefix}/LICENSE)
  install(FILES ${_qsci_prefix}/LICENSE DESTINATION lib/orvane/licenses RENAME QScintilla-LICENSE)
endif()
