# Unity batches: a target's own .cpp files compiled a few at a time through generated files that
# include them by their path from the repository root, so the batch files read the same in every
# clone and ccache (keyed relative to the source folder) finds them again. Generated sources
# (protobuf, embedded files) stay apart. QZ_UNITY=OFF compiles file by file.
option(QZ_UNITY "Compile the libraries, game and tests in unity batches" ON)
set(QZ_UNITY_BATCH 8 CACHE STRING "Source files in one unity batch")

function(qz_unity target)
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  if(NOT QZ_UNITY)
    return()
  endif()
  set(batch_size ${QZ_UNITY_BATCH})
  if(ARG_BATCH)
    set(batch_size ${ARG_BATCH})
  endif()
  get_target_property(srcs ${target} SOURCES)
  set(own)
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${abs}" NORMALIZE generated)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${abs}" NORMALIZE ours)
    # A file whose system headers define macros (X11) marks itself SKIP_UNITY_BUILD_INCLUSION.
    get_source_file_property(apart "${abs}" SKIP_UNITY_BUILD_INCLUSION)
    if(generated OR NOT ours OR apart)
      continue()
    endif()
    list(APPEND own "${abs}")
  endforeach()
  list(LENGTH own count)
  if(count LESS 2)
    return()
  endif()
  list(SORT own)
  set(index 0)
  set(in_batch 0)
  set(content "")
  set(batches)
  foreach(abs IN LISTS own)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${abs}")
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL batch_size)
      list(APPEND batches "${content}")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(NOT content STREQUAL "")
    list(APPEND batches "${content}")
  endif()
  foreach(content IN LISTS batches)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/qz_unity/${target}_${index}.cpp")
    # CONFIGURE rewrites the file only when its text changes, so an unchanged batch stays built.
    file(CONFIGURE OUTPUT "${out}" CONTENT "// Unity batch of ${target}; generated.\n${content}")
    target_sources(${target} PRIVATE "${out}")
    math(EXPR index "${index} + 1")
  endforeach()
  set_source_files_properties(${own} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

# qz_library(name [DIRS dir...] [TREES dir...] [SOURCES ...] [LINKS ...]): a static library of every
# .cpp in the source folders DIRS, and in the folders TREES with all their feature folders below.
function(qz_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;TREES;LINKS;SOURCES" ${ARGN})
  set(srcs ${ARG_SOURCES})
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  foreach(dir IN LISTS ARG_TREES)
    file(GLOB_RECURSE dir_srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(SORT dir_srcs)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  if(NOT srcs)
    # A subsystem with no sources yet still gives its dependants the include roots.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/qzlib/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/qzlib/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  # The sanitizer build's tests spend most of their time in the engine and game libraries: those
  # compile with light optimisation, which the address sanitizer is made for; the test programs
  # themselves stay unoptimised for their debugging.
  if(QZ_SANITIZE STREQUAL "address" AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  qz_warnings(${name})
  qz_unity(${name})
endfunction()

# qz_test(name DIRS dirs... LINKS libs... [COST n] [TIMEOUT s]): one GoogleTest executable per
# subsystem; each of its tests may take TIMEOUT seconds (300 unless given).
# COST ranks a program's tests for ctest while it has no timings of its own (a fresh build): the
# long ones start first and the many short ones fill the end, so no core idles behind a last
# long test.
function(qz_test name)
  cmake_parse_arguments(ARG "" "COST;TIMEOUT" "DIRS;LINKS;SOURCES" ${ARGN})
  set(srcs ${ARG_SOURCES})
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} qz_test_support GTest::gtest GTest::gmock)
  qz_warnings(${name})
  qz_unity(${name})
  target_precompile_headers(${name} REUSE_FROM qz_test_support)
  # ccache caches a compilation that uses a precompiled header only when it sees the header's use.
  if(CMAKE_CXX_COMPILER_LAUNCHER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -fpch-preprocess)
  endif()
  # Every test is a process of its own: a position-dependent program starts without the million
  # relocations the instrumented code needs. The thread sanitizer wants position-independent ones.
  if(NOT QZ_SANITIZE STREQUAL "thread")
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  # The test property ENVIRONMENT would lose every variable after the first: gtest_discover_tests
  # flattens its list. The executor prefix carries them to discovery and every test run alike.
  # The software rasteriser draws on the calling thread: tests already run side by side on every
  # core, and its worker threads only added hand-offs (about 6% more time on two cores).
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "env;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=0")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_COST)
    list(APPEND props COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# qz_bench(name SOURCES ... LINKS ...)
function(qz_bench name)
  cmake_parse_arguments(ARG "" "" "LINKS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
  qz_warnings(${name})
endfunction()

# qz_test_paths(target NAME path [NAME path ...]): each NAME becomes a macro that answers the
# absolute path (a file of the source or build tree, or a $<TARGET_FILE:...>) at run time, through
# qztest::TreePath and a path relative to the build folder: compiled objects then hold no folder of
# this clone.
function(qz_test_paths target)
  set(args ${ARGN})
  list(LENGTH args count)
  set(i 0)
  while(i LESS count)
    list(GET args ${i} name)
    math(EXPR j "${i} + 1")
    list(GET args ${j} path)
    if(path MATCHES "^\\$<")
      set(rel "$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>")
    else()
      file(RELATIVE_PATH rel "${CMAKE_BINARY_DIR}" "${path}")
    endif()
    target_compile_definitions(${target} PRIVATE "${name}=::qztest::TreePath(\"${rel}\")")
    math(EXPR i "${i} + 2")
  endwhile()
endfunction()
