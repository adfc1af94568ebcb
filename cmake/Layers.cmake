# rr_layer(NAME FOLDER [LIBS ...] [EXCLUDE file ...]): a static library from every .cpp of FOLDER
# (not recursive) but the excluded ones.
function(rr_layer name folder)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${folder}/${excluded}")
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

# rr_tests(FOLDER LIBS ...): one GoogleTest executable per *.Test.cpp of FOLDER, registered with CTest.
# Files in FOLDER/fixtures are shared by the tests of that folder.
function(rr_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${folder}/*.Test.cpp")
  file(GLOB fixtures CONFIGURE_DEPENDS "${folder}/fixtures/*.cpp")
  foreach(test ${tests})
    get_filename_component(stem ${test} NAME_WE)
    get_filename_component(area ${folder} NAME)
    set(target test_${area}_${stem})
    add_executable(${target} ${test} ${fixtures})
    rr_link_layers(${target} PRIVATE ${ARG_LIBS})
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${area})
  endforeach()
endfunction()
