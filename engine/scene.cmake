# engine/scene.cmake — the scene side of the engine layer (included by engine/CMakeLists.txt).
#   velmora_engine      scene graph, director and transitions, actions, touch and keys, sprites, labels, clipping,
#                       render to texture, widgets, scene files, the software renderer and the headless backend.
#                       Needs no SDL and no display.
#   velmora_engine_sdl  the SDL2 backend (window, mouse as touch, keyboard, 60 fps) and the SDL2_image / SDL2_ttf
#                       codecs; built when VELMORA_WITH_SDL is ON and SDL2 is found.
set(VELMORA_ENGINE_SCENE_SOURCES
    Action.cpp Actions.cpp ActionEase.cpp ActionManager.cpp Animation.cpp
    Director.cpp DrawList.cpp EventDispatcher.cpp Image.cpp Layer.cpp LayerColor.cpp Media.cpp Node.cpp
    Scene.cpp SoftwareRenderer.cpp Sprite.cpp SpriteFrameCache.cpp TextInput.cpp Texture.cpp TextureCache.cpp
    Transition.cpp
    backend/headless/HeadlessBackend.cpp backend/headless/HeadlessApp.cpp)
list(TRANSFORM VELMORA_ENGINE_SCENE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")

velmora_library(engine CLIENT
    SOURCES ${VELMORA_ENGINE_SCENE_SOURCES}
    DEPS velmora_engine_core velmora_log
    PRIVATE_DEPS $<BUILD_INTERFACE:velmora_rapidjson>)

# Pictures made by the asset tool at build time live in the build tree; the file loader searches them after the
# resources of the source tree.
set(VELMORA_GENERATED_RESOURCES "${PROJECT_BINARY_DIR}/generated/resources" CACHE INTERNAL "")
target_compile_definitions(velmora_engine_core PRIVATE VELMORA_GENERATED_RESOURCES="${VELMORA_GENERATED_RESOURCES}")
