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
  file(RELATIVE_PATH list_file ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set_property(GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_LIST_FILE ${list_file})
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

# The layer table for tools/check-layers.sh, written into the build once every
# library is declared. One line per library: "library", its name, its rank (its
# row's place in the README's table of libraries, empty without a row), its
# CMakeLists.txt, folders, excluded-file patterns, the tree's libraries its DEPS
# name and those its README row names ("|" between fields, ";" within one); then
# one line per rule of cmake/Layers.cmake whose library is declared. The
# dependencies are checked here too, so a DEPS entry against the order or a rule
# fails the configure.
function(grimvale_write_layers file)
  include(${PROJECT_SOURCE_DIR}/cmake/Layers.cmake)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/Layers.cmake)
  get_property(libraries GLOBAL PROPERTY GRIMVALE_LIBRARIES)

  # The README's lines, one list element each: what would split or join list
  # elements (";", brackets, backslashes) is replaced first.
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(REPLACE ";" "," readme "${readme}")
  string(REPLACE "[" "(" readme "${readme}")
  string(REPLACE "]" ")" readme "${readme}")
  string(REPLACE "\\" "/" readme "${readme}")
  string(REPLACE "\n" ";" readme_lines "${readme}")
  set(rank 0)
  foreach(line IN LISTS readme_lines)
    if(line MATCHES "^\\| `([a-z_]+)` \\|[^|]*\\|[^|]*\\|([^|]*)\\|$")
      set(row ${CMAKE_MATCH_1})
      string(REGEX MATCHALL "`[a-z_]+`" row_deps "${CMAKE_MATCH_2}")
      string(REPLACE "`" "" row_deps "${row_deps}")
      math(EXPR rank "${rank} + 1")
      set(rank_${row} ${rank})
      set(readme_deps_${row} ${row_deps})
    endif()
  endforeach()

  set(text "")
  foreach(name IN LISTS libraries)
    get_property(list_file GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_LIST_FILE)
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
    string(APPEND text "library|${name}|${rank_${name}}|${list_file}|${relative}|${exclude}|${deps}|${readme_deps_${name}}\n")
  endforeach()
  string(REPLACE ";" "|" declared "${libraries}")
  foreach(rule IN LISTS GRIMVALE_LAYER_RULES)
    string(REPLACE " " ";" words "${rule}")
    list(POP_FRONT words name kind)
    if(NOT name IN_LIST libraries)
      continue()
    endif()
    if(NOT kind STREQUAL "only")
      list(FILTER words INCLUDE REGEX "^(${declared})$")
    endif()
    string(APPEND text "${kind}|${name}|${words}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)

  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/tools/check-layers.sh --deps ${file} ${PROJECT_SOURCE_DIR}
    RESULT_VARIABLE result ERROR_VARIABLE faults)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The libraries' dependencies break the layers:\n${faults}")
  endif()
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
  # The variables go through "cmake -E env": gtest_discover_tests passes its properties on as a
  # flat list, so an ENVIRONMENT of several would keep the first and misread the rest as names.
  if(ARG_ENV)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${ARG_ENV}")
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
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

# Every header of the libraries compiled alone, each in a translation unit of
# its own that includes it twice (it needs nothing before it and guards itself),
# with the flags of its library: the object libraries header_check_<library>,
# gathered by the target header_check, which no default build makes.
function(grimvale_header_check)
  get_property(libraries GLOBAL PROPERTY GRIMVALE_LIBRARIES)
  add_custom_target(header_check)
  foreach(name IN LISTS libraries)
    get_property(dirs GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_DIRS)
    get_property(exclude GLOBAL PROPERTY GRIMVALE_LIBRARY_${name}_EXCLUDE)
    set(headers)
    foreach(dir IN LISTS dirs)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.h)
      list(APPEND headers ${found})
    endforeach()
    foreach(pattern IN LISTS exclude)
      list(FILTER headers EXCLUDE REGEX "${pattern}")
    endforeach()
    if(NOT headers)
      continue()
    endif()
    set(units)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
      set(unit ${CMAKE_BINARY_DIR}/header_check/${rel}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${rel}\"\n#include \"${rel}\"\n" @ONLY)
      list(APPEND units ${unit})
    endforeach()
    add_library(header_check_${name} OBJECT EXCLUDE_FROM_ALL ${units})
    # The library's own include folders, definitions and what it links privately.
    get_target_property(links ${name} LINK_LIBRARIES)
    if(NOT links)
      set(links)
    endif()
    target_link_libraries(header_check_${name} PRIVATE ${name} ${links})
    add_dependencies(header_check header_check_${name})
  endforeach()
endfunction()
