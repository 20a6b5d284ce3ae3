# tests/engine/scene.cmake — the scene side of the engine layer, on the headless backend with the manual clock.
find_package(PNG REQUIRED)
velmora_test_suite(velmora_engine_scene_tests
    SOURCES NodeTest.cpp ActionsTest.cpp EventDispatcherTest.cpp DirectorTest.cpp DrawingTest.cpp WidgetsTest.cpp
        SceneReaderTest.cpp UiScriptTest.cpp FreeTypeFontsTest.cpp LabelTest.cpp TextEntryTest.cpp ScrollViewTest.cpp
        SoftwareRendererTest.cpp
    DEPS velmora_engine PNG::PNG)

if(TARGET velmora_engine_sdl)
    find_package(SDL2 CONFIG REQUIRED)
    find_package(SDL2_image CONFIG REQUIRED)
    velmora_test_suite(velmora_engine_sdl_tests
        SOURCES SdlBackendTest.cpp
        DEPS velmora_engine_sdl SDL2::SDL2 SDL2_image::SDL2_image)

    # The GL window under a display: scripts/with-xvfb starts a private Xvfb (Mesa's software GL) when there is no
    # display, and exits 77 (reported as skipped) only when no display server can be started at all. One ctest entry
    # runs the whole suite in one X server. In the sanitizer build the leak check is off for this suite alone: Mesa's
    # driver and SDL's D-Bus keep allocations to the end and unload themselves, so the leaks cannot even be named
    # for a suppression; memory errors are still caught, and the renderers' own code runs under the leak check in the
    # engine suites.
    add_executable(velmora_engine_gl_tests GlRendererTest.cpp)
    velmora_target_defaults(velmora_engine_gl_tests)
    target_link_libraries(velmora_engine_gl_tests PRIVATE velmora_engine_sdl velmora_engine_gl SDL2::SDL2
        GTest::gtest GTest::gtest_main Threads::Threads)
    add_test(NAME GlWindow.UnderADisplay
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:velmora_engine_gl_tests>)
    set_tests_properties(GlWindow.UnderADisplay PROPERTIES LABELS unit TIMEOUT 300 SKIP_RETURN_CODE 77
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1")
endif()

# The gallery draws its screen headless into a PNG (no display needed) and exits 0.
add_test(NAME Gallery.WritesAScreenshotWithoutADisplay
    COMMAND velmora-gallery --screenshot "${CMAKE_CURRENT_BINARY_DIR}/gallery-screenshot.png")
set_tests_properties(Gallery.WritesAScreenshotWithoutADisplay PROPERTIES LABELS unit TIMEOUT 120)
add_test(NAME Gallery.ShowsTheLoadingOverlayInAScreenshot
    COMMAND velmora-gallery --screenshot "${CMAKE_CURRENT_BINARY_DIR}/gallery-loading.png" --show loading)
set_tests_properties(Gallery.ShowsTheLoadingOverlayInAScreenshot PROPERTIES LABELS unit TIMEOUT 120)
add_test(NAME Gallery.RefusesAnUnknownOption COMMAND velmora-gallery --no-such-option)
set_tests_properties(Gallery.RefusesAnUnknownOption PROPERTIES LABELS unit WILL_FAIL TRUE)
# The window path without a display ends at once with a reason (exit status 3), never hangs or crashes.
add_test(NAME Gallery.WindowWithoutADisplayFailsClearly COMMAND velmora-gallery)
set_tests_properties(Gallery.WindowWithoutADisplayFailsClearly PROPERTIES LABELS unit TIMEOUT 60
    ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=;SDL_VIDEODRIVER="
    PASS_REGULAR_EXPRESSION "cannot open a window|has no window backend")
