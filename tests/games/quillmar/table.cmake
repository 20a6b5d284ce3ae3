# The table logic's suite: over loopback against a scripted room peer (the connection's reader thread meets the UI
# thread, so it also runs under ThreadSanitizer).

velmora_test_suite(velmora_quillmar_table_tests
    SOURCES GameTableLogicTest.cpp GameTableStationTest.cpp GameTableMovesTest.cpp GameTableRoomEventsTest.cpp GameTableEngineRoundTest.cpp
    DEPS velmora_quillmar_table velmora_test_support velmora_server_game
    TSAN
    TIMEOUT 300)
