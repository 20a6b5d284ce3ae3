# tests/engine/scene.cmake — the scene side of the engine layer, on the headless backend with the manual clock.
velmora_test_suite(velmora_engine_scene_tests
    SOURCES NodeTest.cpp ActionsTest.cpp EventDispatcherTest.cpp DirectorTest.cpp
    DEPS velmora_engine)
