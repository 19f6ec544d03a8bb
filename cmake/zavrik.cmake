# Shared settings for every target of the workspace.

set(ZAVRIK_PCH_STD <string> <vector> <map> <memory> <optional> <functional> <chrono> <variant>)
set(ZAVRIK_PCH_QT <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtCore/QPointer>)

# The presets (fuzz aside) compile each target in batches of sources: headers are parsed
# and templates instantiated once per batch, which halves a fresh build on few cores (a
# first scripts/run too). Files whose file-local helpers clash with a neighbour's are kept
# alone (zavrik_unity_alone). -DZAVRIK_UNITY=OFF rebuilds only the file edited.
option(ZAVRIK_UNITY "Compile targets in batches of sources" OFF)
# ld.lld links the test programs four times faster than the default ld.bfd, gold (part of
# binutils) twice as fast; the first found is used.
find_program(ZAVRIK_LD_LLD ld.lld)
find_program(ZAVRIK_LD_GOLD ld.gold)
if(WIN32)
elseif(ZAVRIK_LD_LLD)
  add_link_options(-fuse-ld=lld)
elseif(ZAVRIK_LD_GOLD)
  add_link_options(-fuse-ld=gold)
endif()
# A hung test fails after this many seconds instead of holding the run.
set(ZAVRIK_TEST_TIMEOUT 120 CACHE STRING "Time-out of each test, in seconds")

function(zavrik_unity_alone)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# GCC accepts a header image made for another target whose options differ only in what
# the image's headers never test, so every library shares one image and every test program
# another: one per target (110-190 MB each) took 4.7 GB of the build tree. Clang refuses an
# image made with other macros, so there each target keeps its own.
set(ZAVRIK_PCH_HEADERS ${ZAVRIK_PCH_STD} ${ZAVRIK_PCH_QT} <nlohmann/json.hpp> <qcoro/qcorotask.h>)
# What most test files include besides: parsed once here instead of in every batch.
set(ZAVRIK_TEST_PCH_HEADERS ${ZAVRIK_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <filesystem> <fstream> <set> <mutex> <thread> <deque> <regex> <date/tz.h>
  <SQLiteCpp/Database.h> <QtCore/QDir> <QtCore/QFile> <QtCore/QUrl>
  <QtQml/QQmlEngine> <QtQuick/QQuickItem> <QtQuick/QQuickWindow>)
set(ZAVRIK_TEST_PCH_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Qml Qt6::Quick Qt6::QuickControls2
  QCoro6::Core nlohmann_json::nlohmann_json date::date-tz SQLiteCpp GTest::gtest GTest::gmock)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZAVRIK_SHARED_PCH ON)
endif()

# The holder targets of the shared header images; made once, before the modules.
function(zavrik_pch_holders)
  if(NOT ZAVRIK_SHARED_PCH)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/zavrik_pch_holder.cpp)
  # Written only when it differs: a new time on every configure rebuilt both holders, and
  # scripts/run configures at each start.
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled header is built from this target.\n")
  add_library(zavrik_pch STATIC ${source})
  target_link_libraries(zavrik_pch PRIVATE Qt6::Core nlohmann_json::nlohmann_json QCoro6::Core)
  _zavrik_options(zavrik_pch)
  target_precompile_headers(zavrik_pch PRIVATE ${ZAVRIK_PCH_HEADERS})
  if(ZAVRIK_BUILD_TESTS)
    add_library(zavrik_test_pch STATIC ${source})
    target_link_libraries(zavrik_test_pch PRIVATE ${ZAVRIK_TEST_PCH_LIBS})
    _zavrik_test_options(zavrik_test_pch)
    target_precompile_headers(zavrik_test_pch PRIVATE ${ZAVRIK_TEST_PCH_HEADERS})
  endif()
endfunction()

function(_zavrik_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZAVRIK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

function(_zavrik_test_options target)
  _zavrik_options(${target})
  # Tests wait on I/O and the event loop, not on the optimiser. Unoptimised, test batches
  # compile a fifth faster, but the randomized sync runs take half as long again and the
  # suite's timing margins on a loaded 2-core machine shrink with them.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  if(ZAVRIK_UNITY)
    # In a batch every test file counts as a header, and GCC then warns about each
    # template instantiated with a type of a file-local namespace.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Warnings and precompiled headers for one of our targets.
function(zavrik_target target)
  _zavrik_options(${target})
  get_target_property(type ${target} TYPE)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources source_count)
  # For a target of one or two files a header image of its own costs more disk and time
  # than it saves.
  if(type STREQUAL "INTERFACE_LIBRARY")
  elseif(ZAVRIK_SHARED_PCH)
    target_precompile_headers(${target} REUSE_FROM zavrik_pch)
  elseif(source_count GREATER 2)
    target_precompile_headers(${target} PRIVATE ${ZAVRIK_PCH_HEADERS})
  endif()
endfunction()

# A module's GoogleTest binary; each test runs offscreen in its own process.
function(zavrik_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The libraries of the header image too, so their definitions match the image's.
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} testkit testkit_main ${ZAVRIK_TEST_PCH_LIBS})
  _zavrik_test_options(${target})
  if(ZAVRIK_SHARED_PCH)
    target_precompile_headers(${target} REUSE_FROM zavrik_test_pch)
  else()
    target_precompile_headers(${target} PRIVATE ${ZAVRIK_TEST_PCH_HEADERS})
  endif()
  # One value per property: a list here would be split into stray property names and
  # drop the time-out. The test main picks the Material style itself.
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ZAVRIK_TEST_TIMEOUT})
endfunction()

# A module library built from every .cpp/.h under its folder (tests/ aside), with a
# test binary from tests/*.cpp. Folders fill up issue by issue, so an empty module is
# skipped rather than failing the configure step.
function(zavrik_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  zavrik_target(${name})
  if(ZAVRIK_BUILD_TESTS)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      zavrik_tests(${name}_tests SOURCES ${test_sources} LIBS ${name} ${ARG_TEST_LIBS})
    endif()
  endif()
endfunction()

# Windows-only sources cannot run here; each folder lists its own, and one CTest step
# compiles them all with the mingw-w64 cross compiler so a Windows-only typo fails CI.
function(zavrik_win32_check)
  foreach(source ${ARGN})
    set_property(GLOBAL APPEND PROPERTY ZAVRIK_WIN32_CHECK_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
endfunction()

function(zavrik_add_win32_check_test)
  if(NOT ZAVRIK_BUILD_TESTS)
    return()
  endif()
  get_property(sources GLOBAL PROPERTY ZAVRIK_WIN32_CHECK_SOURCES)
  find_program(ZAVRIK_MINGW_CXX x86_64-w64-mingw32-g++)
  if(ZAVRIK_MINGW_CXX)
    add_test(NAME win32_cross_compile
      COMMAND ${ZAVRIK_MINGW_CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror
              -I${PROJECT_SOURCE_DIR} ${sources})
  else()
    add_test(NAME win32_cross_compile
      COMMAND ${CMAKE_COMMAND} -E echo "win32_cross_compile skipped: x86_64-w64-mingw32-g++ not found (package g++-mingw-w64-x86-64)")
    set_tests_properties(win32_cross_compile PROPERTIES SKIP_REGULAR_EXPRESSION "win32_cross_compile skipped")
  endif()
endfunction()

# An app's screens (its QML module) as a library of their own in data/, loaded when the
# app's section first opens: neither the start nor Home pays for their code or for the Qt
# modules only they use (Qt Charts). The app's logic, the kit and the platform layer stay
# in the application library, which exports what the screens name (cmake/app_exports.cmake),
# so there is one copy of each and of its state: the library links the module's own archive
# and objects, no archive of what it builds on, and no symbol may stay unresolved.
#   zavrik_screens_library(<target> <ui target> <plugin class> QT <Qt modules the screens use>)
function(zavrik_screens_library target ui_target plugin_class)
  # Windows links the screens into the application library (hub/CMakeLists.txt).
  if(WIN32)
    add_custom_target(${target})
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "QT" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_plugin.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
    "// The module's types register as the library loads.\n#include <QtQml/QQmlExtensionPlugin>\n\nQ_IMPORT_QML_PLUGIN(${plugin_class})\n")
  add_library(${target} MODULE ${source})
  # The module's resources: its qmldir, its QML files and their compiled form.
  foreach(objects ${ui_target}_resources_1 ${ui_target}_resources_2 ${ui_target}_qmlcache)
    if(TARGET ${objects})
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${objects}>)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${ZAVRIK_DATA_DIR}
    CXX_VISIBILITY_PRESET hidden
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
  list(TRANSFORM ARG_QT PREPEND Qt6:: OUTPUT_VARIABLE qt_modules)
  # The toolchain links only the shared libraries that resolve something named before them:
  # the application library comes after the archives.
  target_link_libraries(${target} PRIVATE $<TARGET_FILE:${ui_target}plugin> $<TARGET_FILE:${ui_target}> app
    ${qt_modules} Qt6::QuickControls2 Qt6::Quick Qt6::Qml Qt6::Gui Qt6::Network Qt6::Core QCoro6::Core)
  add_dependencies(${target} ${ui_target} ${ui_target}plugin)
  target_link_options(${target} PRIVATE LINKER:--no-undefined)
  set_property(GLOBAL APPEND PROPERTY ZAVRIK_SCREENS_UI ${ui_target})
endfunction()

# The object files of the product's own code (tests, test kits, build tools and the local
# servers aside) listed one a line in product_objects.txt, for the tests that look at what
# the built code calls rather than at how its sources spell it.
function(_zavrik_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _zavrik_targets_under(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zavrik_write_product_objects)
  if(NOT ZAVRIK_BUILD_TESTS)
    return()
  endif()
  set(objects "")
  foreach(dir platform kit budget notes radar hub host)
    _zavrik_targets_under(${PROJECT_SOURCE_DIR}/${dir} targets)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      set(own "")
      foreach(source ${sources})
        if(NOT source MATCHES "(^|/)(tests|tools)/")
          set(own ON)
        endif()
      endforeach()
      if(own AND NOT target MATCHES "(_tests|_at_exit|_probe)$")
        string(APPEND objects "$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n")
      endif()
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/product_objects.txt CONTENT "${objects}")
endfunction()
