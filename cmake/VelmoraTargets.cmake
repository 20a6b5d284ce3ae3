# Helpers shared by every folder's CMakeLists.txt.
#
#   velmora_library(NAME SOURCES ... [DEPS ...])        a subsystem library velmora_<NAME> (static, PIC)
#   velmora_program(NAME SOURCES ... [DEPS ...])        an installed program
#   velmora_test_suite(NAME SOURCES ... [DEPS ...] [TSAN] [TIMEOUT s])   a GoogleTest executable registered with ctest
#   velmora_target_defaults(TARGET)                     warnings, sanitizers, include root
include_guard(GLOBAL)

set_property(GLOBAL PROPERTY VELMORA_CLIENT_LIBRARIES "")

function(velmora_target_defaults target)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/velmora>)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
            -Wcast-align -Wunused -Woverloaded-virtual -Wimplicit-fallthrough)
        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            # RapidJSON's member iterators declare operator== in a way C++20 finds ambiguous when reversed; the
            # comparison is still well defined, and the fix belongs in RapidJSON, so the warning is off for clang.
            target_compile_options(${target} PRIVATE -Wno-ambiguous-reversed-operator)
        endif()
        if(VELMORA_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()

# Sanitizer and fuzzer flags apply to everything in the build so that instrumented and uninstrumented code never mix.
if(VELMORA_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(VELMORA_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT VELMORA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VELMORA_SANITIZE must be empty, address or thread")
endif()
if(VELMORA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELMORA_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(VELMORA_FUZZING=1)
endif()

function(velmora_library name)
    cmake_parse_arguments(ARG "CLIENT" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(velmora_${name} STATIC ${ARG_SOURCES})
    add_library(Velmora::${name} ALIAS velmora_${name})
    velmora_target_defaults(velmora_${name})
    target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(ARG_CLIENT)
        set_property(GLOBAL APPEND PROPERTY VELMORA_CLIENT_LIBRARIES velmora_${name})
    endif()
endfunction()

function(velmora_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    velmora_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

function(velmora_test_suite name)
    cmake_parse_arguments(ARG "TSAN" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    velmora_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    include(GoogleTest)
    # Suites marked TSAN (threads meet in them) also run in the ThreadSanitizer build: ctest -L tsan.
    # (One label only: gtest_discover_tests cannot pass a list-valued property through.)
    set(label unit)
    if(ARG_TSAN)
        set(label tsan)
        set_property(GLOBAL APPEND PROPERTY VELMORA_TSAN_SUITES ${name})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${label})
endfunction()

# libvelmora: the client libraries linked into one library for the host. Called once from the top level after every
# folder has been added.
function(velmora_add_umbrella_library)
    get_property(libs GLOBAL PROPERTY VELMORA_CLIENT_LIBRARIES)
    if(NOT libs)
        return()
    endif()
    option(VELMORA_SHARED "Build libvelmora as a shared library (as the Android host loads it)" OFF)
    if(VELMORA_SHARED)
        add_library(velmora SHARED "${PROJECT_SOURCE_DIR}/cmake/velmora_umbrella.cpp")
        target_link_libraries(velmora PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${libs}>")
    else()
        add_library(velmora INTERFACE)
        target_link_libraries(velmora INTERFACE ${libs})
    endif()
    add_library(Velmora::velmora ALIAS velmora)
    set_target_properties(velmora PROPERTIES EXPORT_NAME velmora)

    # Our own interface targets that client libraries link must travel in the export set with them.
    set(helpers "")
    foreach(t IN ITEMS velmora_rapidjson)
        if(TARGET ${t})
            list(APPEND helpers ${t})
        endif()
    endforeach()
    install(TARGETS velmora ${libs} ${helpers} EXPORT VelmoraTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    foreach(dir IN ITEMS base engine network common platform room games lobby host)
        if(EXISTS "${PROJECT_SOURCE_DIR}/${dir}")
            install(DIRECTORY "${PROJECT_SOURCE_DIR}/${dir}/" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velmora/${dir}
                FILES_MATCHING PATTERN "*.h")
        endif()
    endforeach()
    install(EXPORT VelmoraTargets NAMESPACE Velmora:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velmora)
    include(CMakePackageConfigHelpers)
    configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/VelmoraConfig.cmake.in"
        "${PROJECT_BINARY_DIR}/VelmoraConfig.cmake" INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velmora)
    write_basic_package_version_file("${PROJECT_BINARY_DIR}/VelmoraConfigVersion.cmake"
        COMPATIBILITY SameMinorVersion)
    install(FILES "${PROJECT_BINARY_DIR}/VelmoraConfig.cmake" "${PROJECT_BINARY_DIR}/VelmoraConfigVersion.cmake"
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velmora)
endfunction()

# velmora_fuzz_target(NAME SOURCES ... DEPS ...): a libFuzzer target tests/fuzz/NAME (NAME ends in _fuzz). Its seed
# corpus lives in tests/fuzz/corpus/NAME; scripts/fuzz runs each target for a bounded time.
function(velmora_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    velmora_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZ_TARGETS ${name})
endfunction()
