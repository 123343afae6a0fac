# The platform bridge's test programs, all labelled "bridge":
#   bridge_tests         a real JVM in the process with test doubles of the
#                        platform classes that record every call
#   bridge_missing_tests the same with doubles that lack methods (fallbacks);
#                        a program of its own because the class names collide
#   bridge_native_tests  the queue, pump, beacon tables, map record and JSON
#                        helpers without a JVM; also the ThreadSanitizer suite
# Each JVM runs with -Xcheck:jni and a test fails on any JNI warning. The
# desktop platform layer is held against Classes/bridge/PlatformMethods.h by
# platform_tests (tests/platform/).

if(EXISTS /usr/lib/jvm/java-17-openjdk-amd64 AND NOT DEFINED ENV{JAVA_HOME})
  set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-amd64)
endif()
find_package(Java 17 REQUIRED COMPONENTS Development)
find_package(JNI REQUIRED)
include(UseJava)

set(BRIDGE_JAVA_OUT ${CMAKE_CURRENT_BINARY_DIR}/bridge_java)
file(GLOB_RECURSE BRIDGE_TESTING_JAVA CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bridge_support/java/*.java)

# One test program from tests/<dir>/*.cpp, labelled "bridge"; ctest names get
# the prefix so programs may share suite names.
function(add_bridge_program dir prefix)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  add_executable(${dir}_tests ${sources})
  target_link_libraries(${dir}_tests PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${dir}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  gtest_discover_tests(${dir}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TEST_PREFIX ${prefix}
    PROPERTIES LABELS bridge
    DISCOVERY_TIMEOUT 60)
endfunction()

# A program that starts the test JVM (test_jvm, tests/CMakeLists.txt) on
# `jar`'s classes and loads libqortravel.so from Java, as the platform does.
function(use_test_jvm target jar)
  add_dependencies(${target} ${jar})
  get_target_property(jar_file ${jar} JAR_FILE)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bridge_support/JvmEnvironment.cpp)
  target_link_libraries(${target} PRIVATE test_jvm)
  target_compile_definitions(${target} PRIVATE
    BRIDGE_CLASSPATH="${jar_file}"
    QORTRAVEL_LIBRARY="$<TARGET_FILE:qortravel>")
endfunction()

if(NOT QORTRAVEL_TSAN)
  file(GLOB_RECURSE BRIDGE_DOUBLES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bridge/java/*.java)
  add_jar(bridge_doubles SOURCES ${BRIDGE_DOUBLES} ${BRIDGE_TESTING_JAVA} OUTPUT_DIR ${BRIDGE_JAVA_OUT})
  add_area_tests(bridge qortravel)
  use_test_jvm(bridge_tests bridge_doubles)

  file(GLOB_RECURSE BRIDGE_MISSING_DOUBLES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bridge_missing/java/*.java)
  add_jar(bridge_missing_doubles SOURCES ${BRIDGE_MISSING_DOUBLES} ${BRIDGE_TESTING_JAVA}
          OUTPUT_DIR ${BRIDGE_JAVA_OUT})
  add_bridge_program(bridge_missing "missing." qortravel)
  use_test_jvm(bridge_missing_tests bridge_missing_doubles)

endif()

add_bridge_program(bridge_native "native." qortravel)

# ThreadSanitizer: a separate build of only what the native bridge tests need.
if(NOT QORTRAVEL_TSAN)
  add_test(NAME bridge.tsan
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/tsan-bridge ${CMAKE_BINARY_DIR}/tsan)
  set_tests_properties(bridge.tsan PROPERTIES LABELS bridge TIMEOUT 1500)
endif()
