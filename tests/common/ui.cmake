# tests/common/ui.cmake — the UI building blocks and the prompt, on the headless backend with the manual clock.
velmora_test_suite(velmora_ui_tests
    SOURCES QMLayerTest.cpp LoadingLayerTest.cpp GamePromptLayerTest.cpp UiBlocksTest.cpp
    DEPS velmora_ui velmora_util)
# The tests show the generated pictures (the spinner, the heads, the buttons).
if(TARGET velmora_assets)
    add_dependencies(velmora_ui_tests velmora_assets)
endif()
