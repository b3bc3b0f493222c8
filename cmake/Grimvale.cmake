# Helpers shared by the subsystem folders.
include_guard(GLOBAL)

# One library per subsystem, from every .cpp under its folder; a subsystem
# without code yet is an interface library so others can name it already.
function(grimvale_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY GRIMVALE_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_DIRS ${ARG_DIRS})
  set_property(GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_EXCLUDE ${ARG_EXCLUDE})
  set_property(GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_DEPS ${ARG_DEPS})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The layer table, one line per library: name, folders, excluded-file patterns
# and the tree's libraries it depends on ("|" between fields, ";" within one),
# written into the build for tools/check-layers.sh. Called once every library
# is declared.
function(grimvale_write_layers file)
  get_property(libraries GLOBAL PROPERTY GRIMVALE_LIBRARIES)
  set(text "")
  foreach(name IN LISTS libraries)
    get_property(dirs GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_DIRS)
    get_property(exclude GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_EXCLUDE)
    get_property(deps GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_DEPS)
    set(relative)
    foreach(dir IN LISTS dirs)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
      list(APPEND relative ${rel})
    endforeach()
    # Imported targets (Threads::Threads, OpenGL::GL) are not layers of the tree.
    list(FILTER deps INCLUDE REGEX "^[a-z_]+$")
    string(APPEND text "${name}|${relative}|${exclude}|${deps}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()

# One GoogleTest program per subsystem (and label), from every .cpp of a folder.
function(grimvale_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "DIRS;LIBS;ENV" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    GRIMVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    GRIMVALE_STAGE_DIR="${GRIMVALE_STAGE}"
    GRIMVALE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Google Benchmark programs; ctest runs each once, briefly, so they cannot rot.
function(grimvale_bench name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE GRIMVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.01)
  set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT 600)
endfunction()

# A fuzz target: a libFuzzer binary under GRIMVALE_FUZZ, otherwise a plain
# program that replays the seed corpus, so every build keeps it compiling.
function(grimvale_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(GRIMVALE_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(run_dir ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              ${PROJECT_SOURCE_DIR}/fuzz/run-fuzzer.sh $<TARGET_FILE:${name}> ${run_dir} ${ARG_CORPUS})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    add_test(NAME ${name} COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 120)
  endif()
endfunction()
