# engine/scene.cmake — the scene side of the engine layer (included by engine/CMakeLists.txt).
#   velmora_engine      scene graph, director and transitions, actions, touch and keys, sprites, labels, clipping,
#                       render to texture, widgets, scene files, the software renderer and the headless backend.
#                       Needs no SDL and no display.
#   velmora_engine_gl   the OpenGL ES 2 renderer (engine/gl): no window system, no GL library linked (the entry
#                       points come from the context's loader), so the Android host can use it in its own context;
#                       needs only the Khronos GLES 2 header (libgles-dev). Built with the SDL backend.
#   velmora_engine_sdl  the SDL2 backend (window, mouse as touch, keyboard, 60 fps, GL context) and the SDL2_image
#                       codec (JPEG); built when VELMORA_WITH_SDL is ON and SDL2 is found.
# Pictures (libpng) and glyphs (FreeType) are the core's own, so the headless build reads, writes and draws them too.
set(VELMORA_ENGINE_SCENE_SOURCES
    Action.cpp Actions.cpp ActionEase.cpp ActionManager.cpp AnimatedSprite.cpp Animation.cpp BitmapFont.cpp
    ClippingNode.cpp Director.cpp DrawList.cpp DrawNode.cpp EventDispatcher.cpp FreeTypeFonts.cpp Image.cpp
    ImageFilters.cpp Label.cpp Layer.cpp LayerColor.cpp Media.cpp Node.cpp ParticleSystem.cpp PngCodec.cpp
    RenderTexture.cpp Scene.cpp SoftwareRenderer.cpp Sprite.cpp SceneReader.cpp SpriteFrameCache.cpp TextInput.cpp
    Texture.cpp TextureCache.cpp Transition.cpp UiScript.cpp
    ui/Button.cpp ui/CheckBox.cpp ui/EditBox.cpp ui/ImageView.cpp ui/LabelWidget.cpp ui/Layout.cpp ui/ListView.cpp
    ui/LoadingBar.cpp ui/PageView.cpp ui/ScrollView.cpp ui/TableView.cpp ui/Text.cpp ui/TextAtlas.cpp
    ui/TextBMFont.cpp ui/TextEntry.cpp ui/TextField.cpp ui/Widget.cpp
    backend/headless/HeadlessBackend.cpp backend/headless/HeadlessApp.cpp)
list(TRANSFORM VELMORA_ENGINE_SCENE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")

find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
velmora_library(engine CLIENT
    SOURCES ${VELMORA_ENGINE_SCENE_SOURCES}
    DEPS velmora_engine_core velmora_log
    PRIVATE_DEPS $<BUILD_INTERFACE:velmora_rapidjson> Freetype::Freetype PNG::PNG)

# Pictures made by the asset tool at build time live in the build tree; the file loader searches them after the
# resources of the source tree.
set(VELMORA_GENERATED_RESOURCES "${PROJECT_BINARY_DIR}/generated/resources" CACHE INTERNAL "")
target_compile_definitions(velmora_engine_core PRIVATE VELMORA_GENERATED_RESOURCES="${VELMORA_GENERATED_RESOURCES}")

# The SDL2 backend is a variant chosen here: without SDL the core above is complete on its own (headless).
if(VELMORA_WITH_SDL)
    find_package(SDL2 CONFIG REQUIRED)
    find_package(SDL2_image CONFIG REQUIRED)
    find_path(VELMORA_GLES2_INCLUDE GLES2/gl2.h REQUIRED)
    velmora_library(engine_gl CLIENT
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/gl/GlRenderer.cpp
        DEPS velmora_engine)
    target_include_directories(velmora_engine_gl SYSTEM PUBLIC ${VELMORA_GLES2_INCLUDE})
    velmora_library(engine_sdl CLIENT
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/backend/sdl/SdlBackend.cpp ${CMAKE_CURRENT_LIST_DIR}/backend/sdl/SdlInput.cpp
            ${CMAKE_CURRENT_LIST_DIR}/backend/sdl/SdlMedia.cpp
        DEPS velmora_engine velmora_engine_gl
        PRIVATE_DEPS SDL2::SDL2 SDL2_image::SDL2_image PNG::PNG)
endif()
