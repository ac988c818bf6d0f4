# Build conventions shared by every folder.
#
#   cvn_add_subdirectories()            add each child folder holding a CMakeLists.txt
#   cvn_library(name [SHARED] [DEPS ...] [TEST_DEPS ...])
#       one library per code folder from its *.cpp (not *_test.cpp), and, when the
#       folder has *_test.cpp files, one test executable "<name>_tests" run by CTest
#   cvn_platform_facility(name [DEPS ...] [TEST_DEPS ...])
#       the same for a folder of platform/: its objects go into the one shared
#       platform library "cvnplat"
#   cvn_tests(name SOURCES ... DEPS ...) a test executable with explicit sources; its main
#       (cmake/TestMain.cpp) fails a test for every message box it did not take
#
# Options of cvn_library / cvn_platform_facility:
#   TSAN      the folder's tests also run in the thread-sanitizer suite (scripts/test-tsan)
# Fuzz targets: every "Name_fuzz.cpp" beside the code defines LLVMFuzzerTestOneInput and
# becomes the target "fuzz_Name" linked against the folder's library; its seed corpus is
# the folder "fuzz/Name/" beside it. In the fuzz preset (clang) it is a libFuzzer program;
# in every other build it is a CTest test that replays the seeds and regression inputs.

include(GoogleTest)

set(CVN_WARNINGS -Wall -Wextra)
# GCC 12's object-size warnings misfire on inlined std::string and std::vector code at -O2
# and above (copies it believes may reach 2^63 bytes); they say nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND CVN_WARNINGS -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()
if(CVN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CVN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(CVN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CVN_FUZZ)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "")
endif()

# Aggregate targets of the fuzz and thread-sanitizer suites.
if(NOT TARGET fuzz_all)
  add_custom_target(fuzz_all)
  add_custom_target(tsan_tests)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

function(cvn_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(_cvn_sources out_src out_tests)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(src)
  set(tests)
  foreach(f ${all})
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(NOT f MATCHES "_(bench|fuzz)\\.cpp$")
      list(APPEND src ${f})
    endif()
  endforeach()
  set(${out_src} ${src} PARENT_SCOPE)
  set(${out_tests} ${tests} PARENT_SCOPE)
endfunction()

function(cvn_tests name)
  cmake_parse_arguments(A "TSAN" "" "SOURCES;DEPS" ${ARGN})
  if(CVN_FUZZ)
    return()  # the fuzz preset builds only the fuzz targets
  endif()
  add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/TestMain.cpp)
  target_compile_options(${name} PRIVATE ${CVN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} cvnplat GTest::gmock GTest::gtest Threads::Threads)
  # One value per property: gtest_discover_tests flattens lists in PROPERTIES.
  set(label unit)
  if(A_TSAN)
    set(label tsan)
    add_dependencies(tsan_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT TZ=UTC LABELS ${label})
endfunction()

# One fuzz target per "Name_fuzz.cpp" of the current folder, linked against `lib`.
function(_cvn_fuzz_targets lib)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(base ${f} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" base ${base})
    set(t fuzz_${base})
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${base})
    if(CVN_FUZZ)
      add_executable(${t} ${f})
      target_link_options(${t} PRIVATE -fsanitize=fuzzer)
      add_dependencies(fuzz_all ${t})
      file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${t} ${CMAKE_CURRENT_BINARY_DIR}/${t} ${corpus}\n")
    else()
      add_executable(${t} ${f} ${CMAKE_SOURCE_DIR}/cmake/FuzzReplay.cpp)
      add_test(NAME ${t}.replay COMMAND ${t} ${corpus})
      set_tests_properties(${t}.replay PROPERTIES LABELS fuzz-replay ENVIRONMENT TZ=UTC)
    endif()
    target_compile_options(${t} PRIVATE ${CVN_WARNINGS})
    target_link_libraries(${t} PRIVATE ${lib} Threads::Threads)
  endforeach()
endfunction()

function(cvn_library name)
  cmake_parse_arguments(A "SHARED;INTERFACE;TSAN" "" "DEPS;TEST_DEPS" ${ARGN})
  _cvn_sources(src tests)
  if(A_INTERFACE OR NOT src)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  else()
    if(A_SHARED)
      add_library(${name} SHARED ${src})
    else()
      add_library(${name} STATIC ${src})
    endif()
    target_compile_options(${name} PRIVATE ${CVN_WARNINGS})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  set(tsan)
  if(A_TSAN)
    set(tsan TSAN)
  endif()
  if(tests)
    cvn_tests(${name}_tests ${tsan} SOURCES ${tests} DEPS ${name} ${A_TEST_DEPS})
  endif()
  _cvn_fuzz_targets(${name})
endfunction()

function(cvn_platform_facility name)
  cmake_parse_arguments(A "TSAN" "" "DEPS;TEST_DEPS" ${ARGN})
  _cvn_sources(src tests)
  if(src)
    add_library(plat_${name} OBJECT ${src})
    target_compile_options(plat_${name} PRIVATE ${CVN_WARNINGS})
    target_link_libraries(plat_${name} PUBLIC ${A_DEPS})
    target_sources(cvnplat PRIVATE $<TARGET_OBJECTS:plat_${name}>)
    target_link_libraries(cvnplat PUBLIC ${A_DEPS})
  endif()
  set(tsan)
  if(A_TSAN)
    set(tsan TSAN)
  endif()
  if(tests)
    cvn_tests(plat_${name}_tests ${tsan} SOURCES ${tests} DEPS cvnplat ${A_TEST_DEPS})
  endif()
  _cvn_fuzz_targets(cvnplat)
endfunction()
