# tests/room/screens.cmake — the dissolve vote's dialogs and the table screen base on the headless backend with the
# manual clock, and the vote as the table logic runs it against a scripted room peer.
if(NOT TARGET velmora_room_ui)
    return()
endif()

velmora_test_suite(velmora_room_ui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DisRoomLayerTest.cpp
    DEPS velmora_room_ui velmora_test_support
    TSAN
    TIMEOUT 300)
# The dialogs show the generated pictures (buttons, panels).
if(TARGET velmora_assets)
    add_dependencies(velmora_room_ui_tests velmora_assets)
endif()
