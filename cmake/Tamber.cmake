# tamber_add_test(NAME <name> LABEL <subsystem> [THREADS] [LOCK <resource>] SOURCES <files...>
#                 LIBS <targets...>)
# One GoogleTest executable per module; every case becomes a ctest test carrying the label.
# THREADS marks an executable whose cases run several threads (its own or the code's): its cases
# also carry the label "threads", and the target tamber_threaded_tests builds it, so that a
# ThreadSanitizer build needs to build and run only those (scripts/test.sh).
# LOCK names a resource that the cases share across executables (e.g. the loopback ports of the
# web server): ctest runs cases holding the same lock one at a time.
function(tamber_add_test)
  cmake_parse_arguments(T "THREADS" "NAME;LABEL;LOCK" "SOURCES;LIBS" ${ARGN})
  set(lock_property)
  if(T_LOCK)
    set(lock_property RESOURCE_LOCK ${T_LOCK})
  endif()
  if(T_THREADS)
    if(NOT TARGET tamber_threaded_tests)
      add_custom_target(tamber_threaded_tests)
    endif()
    add_dependencies(tamber_threaded_tests ${T_NAME})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_THREADS)
    # Races inside the drawing libraries are theirs, not ours (see the file).
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/Support/ThirdPartyRaces.cpp)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tamber_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    TAMBER_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    TAMBER_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT 300 ${lock_property}
               ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/Support/ThirdPartyLeaks.supp")
  if(T_THREADS)
    # A list does not pass through the discovery script as one property value, so the second
    # label is set by a script of our own that ctest reads after the discovered cases.
    set(threads_script "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_threads.cmake")
    file(WRITE "${threads_script}"
         "set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABEL};threads\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${threads_script}")
  endif()
endfunction()

# tamber_headers(<target> [<folder>...])
# What a target's users may include: the headers of its own folder (or of the folders named, as
# paths from the source root), always written from the root ("Common/SQL/CSQL.h"). Each target
# exports a folder of its own that holds links to those folders and nothing else, so a file that
# includes a folder whose library it does not link fails to build: the layers hold by themselves.
function(tamber_headers target)
  set(folders ${ARGN})
  if(NOT folders)
    file(RELATIVE_PATH folders ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder IN LISTS folders)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
