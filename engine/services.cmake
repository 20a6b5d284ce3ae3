# engine/services.cmake — the engine's services (included by engine/CMakeLists.txt):
#   velmora_engine_storage   atomic files, the user-default store, protected storage (desktop file store + seam)
#   velmora_engine_http      the HTTP client (libcurl, one worker thread) and the file downloader
#   velmora_engine_audio     the audio player with the headless recorder and, with VELMORA_WITH_SDL, SDL2_mixer
#   velmora_engine_video     the video player node (FFmpeg)
# They log through velmora_log (common/).

velmora_library(engine_storage CLIENT
    SOURCES AtomicFile.cpp UserDefaults.cpp FileSecretStore.cpp ProtectedStorage.cpp
    DEPS velmora_engine_core velmora_log
    PRIVATE_DEPS $<BUILD_INTERFACE:velmora_rapidjson>)

find_package(CURL REQUIRED)
velmora_library(engine_http CLIENT
    SOURCES HttpClient.cpp Downloader.cpp
    DEPS velmora_engine_core velmora_engine_storage velmora_log Threads::Threads
    PRIVATE_DEPS CURL::libcurl)

# The SDL2_mixer backend is a variant picked here, not with #ifdef: without SDL the factory source that returns no
# backend is built instead, and the player records sounds headless.
set(velmora_audio_sources AudioPlayer.cpp AudioHeadless.cpp)
set(velmora_audio_private_deps "")
if(VELMORA_WITH_SDL)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VELMORA_SERVICES_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
    list(APPEND velmora_audio_sources AudioSdl.cpp)
    list(APPEND velmora_audio_private_deps PkgConfig::VELMORA_SERVICES_MIXER)
else()
    list(APPEND velmora_audio_sources AudioSdlOff.cpp)
endif()
velmora_library(engine_audio CLIENT
    SOURCES ${velmora_audio_sources}
    DEPS velmora_engine_core velmora_log
    PRIVATE_DEPS ${velmora_audio_private_deps})

# The video player node (the splash's launch video) decodes with FFmpeg's libraries (Debian: libavformat-dev,
# libavcodec-dev, libswscale-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
velmora_library(engine_video CLIENT
    SOURCES VideoPlayer.cpp
    DEPS velmora_engine velmora_log
    PRIVATE_DEPS PkgConfig::VELMORA_FFMPEG)
