# rr_layer(NAME FOLDER [LIBS ...] [EXCLUDE pattern ...] [ONLY pattern ...]): a static library from
# every .cpp of FOLDER (not recursive) but the excluded ones. Patterns are file names or globs
# relative to FOLDER ("main.cpp", "Qt.*.cpp"); ONLY keeps just the files that match them.
function(rr_layer name folder)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;ONLY" ${ARGN})
  if(ARG_ONLY)
    set(sources "")
    foreach(pattern ${ARG_ONLY})
      file(GLOB matched CONFIGURE_DEPENDS "${folder}/${pattern}")
      list(APPEND sources ${matched})
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  endif()
  foreach(pattern ${ARG_EXCLUDE})
    file(GLOB excluded CONFIGURE_DEPENDS "${folder}/${pattern}")
    if(excluded)
      list(REMOVE_ITEM sources ${excluded})
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  rr_link_layers(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Layers are linked whole: units whose start-up code registers values (enumerations, hooks)
# must be part of every program even when nothing names them.
function(rr_link_layers target scope)
  foreach(layer ${ARGN})
    target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  endforeach()
endfunction()

# rr_tests(FOLDER LIBS ... [OWN_MAIN] [PROPERTIES name value ...] [LOCKS stem lock ...]): one
# GoogleTest executable per *.Test.cpp of FOLDER, registered with CTest (PROPERTIES are added to
# each test). Files in FOLDER/fixtures are shared by the tests of that folder; with OWN_MAIN one
# of them provides main() instead of gtest_main (GUI tests create the application there). LOCKS
# pairs a test file's stem with a CTest resource lock that all its tests hold, so that tests
# sharing a resource (a file beside the program) never run at the same time.
function(rr_tests folder)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "LIBS;PROPERTIES;LOCKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${folder}/*.Test.cpp")
  file(GLOB fixtures CONFIGURE_DEPENDS "${folder}/fixtures/*.cpp")
  foreach(test ${tests})
    get_filename_component(stem ${test} NAME_WE)
    get_filename_component(area ${folder} NAME)
    set(target test_${area}_${stem})
    add_executable(${target} ${test} ${fixtures})
    rr_link_layers(${target} PRIVATE ${ARG_LIBS})
    target_link_libraries(${target} PRIVATE GTest::gtest)
    if(NOT ARG_OWN_MAIN)
      target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set(properties ${ARG_PROPERTIES})
    list(FIND ARG_LOCKS ${stem} lock_index)
    if(lock_index GREATER_EQUAL 0)
      math(EXPR lock_index "${lock_index} + 1")
      list(GET ARG_LOCKS ${lock_index} lock)
      list(APPEND properties RESOURCE_LOCK ${lock})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${area} ${properties})
  endforeach()
endfunction()
