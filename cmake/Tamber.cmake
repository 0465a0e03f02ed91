# tamber_add_test(NAME <name> LABEL <subsystem> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per module; every case becomes a ctest test carrying the label.
function(tamber_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tamber_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    TAMBER_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    TAMBER_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT 300)
endfunction()
