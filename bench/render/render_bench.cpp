// render_bench: what a frame costs on the two renderers, on the busiest table-like scene and on the gallery.
//
// Each scene runs 600 frames of 1/60 s on the manual clock and every frame is drawn whole (the scene is marked
// changed each frame, the worst case; idle frames draw nothing at all). Per frame it records
//   - our CPU time before drawing: the scheduler, the actions and the draw-list build;
//   - software: the renderer of today drawing into the reused frame, and, on the same draw list in the same run, the
//     renderer as it was before its rewrite (a fresh 1280 × 800 picture per frame, its passes) as the baseline;
//   - GL (when this build has SDL and a display is there): the whole frame in the window, swap included, and the CPU
//     time of the submission (batching and GL calls, before the swap).
// It prints p50 / p99 of each figure and the ratios. Run it under Xvfb for Mesa's software GL:
//
//   scripts/with-xvfb build/release/bench/render_bench [--frames N] [--no-gl] [--no-before] [--costs] [--shots DIR]
//
// Exit status: 0 done; 2 usage error.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/render/SoftwareRendererBefore.h"
#include "bench/render/TableLikeScene.h"
#include "engine/Director.h"
#include "engine/FrameLoop.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Texture.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "host/gallery/GalleryLayer.h"

#ifdef VELMORA_BENCH_SDL
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/gl/GlRenderer.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Series
{
    std::vector<double> ms;
    double pct(double p) const
    {
        if (ms.empty()) {
            return 0;
        }
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
        return v[std::min(i, v.size() - 1)];
    }
};

void row(const char* what, const Series& s)
{
    std::printf("  %-44s p50 %8.3f ms   p99 %8.3f ms\n", what, s.pct(0.5), s.pct(0.99));
}

struct Options
{
    int frames = 600;
    bool gl = true;
    bool before = true;
    bool costs = false;
    std::string shots;
};

using SceneMaker = std::function<engine::Ptr<engine::Scene>()>;

engine::Ptr<engine::Scene> makeGallery()
{
    auto layer = gallery::GalleryLayer::create();
    if (!layer) {
        std::fprintf(stderr, "render_bench: the gallery's resources cannot be loaded\n");
        std::exit(1);
    }
    layer->fillSampleInput();
    layer->showLoading(0);
    auto scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

void software(const char* name, const SceneMaker& make, const Options& options)
{
    engine::HeadlessApp app;
    app.director().runWithScene(make());
    app.runFrames(3);
    Series cpu, draw, before;
    engine::Image frame(1280, 800, {0, 0, 0, 255});
    const float scale = app.director().getContentScale();
    for (int i = 0; i < options.frames; ++i) {
        engine::Node::markSceneChanged();
        auto t0 = Clock::now();
        app.runFrame();
        const engine::DrawList& list = app.director().getDrawList();
        cpu.ms.push_back(msSince(t0));

        t0 = Clock::now();
        std::fill(frame.rgba.begin(), frame.rgba.end(), std::uint8_t{0});
        for (std::size_t p = 3; p < frame.rgba.size(); p += 4) {
            frame.rgba[p] = 255;
        }
        engine::SoftwareRenderer::render(list, frame, scale);
        draw.ms.push_back(msSince(t0));

        if (options.before) {
            t0 = Clock::now();
            engine::Image fresh(1280, 800, {0, 0, 0, 255});
            bench::renderBefore(list, fresh, scale);
            before.ms.push_back(msSince(t0));
        }
    }
    std::printf("%s, software renderer (%zu commands):\n", name, app.director().getDrawList().commands.size());
    if (options.costs) {
        const auto& all = app.director().getDrawList();
        std::vector<std::pair<double, std::size_t>> costs;
        for (std::size_t i = 0; i < all.commands.size(); ++i) {
            engine::DrawList one;
            one.points = all.points;
            one.commands.push_back(all.commands[i]);
            auto t0 = Clock::now();
            for (int k = 0; k < 20; ++k) {
                engine::SoftwareRenderer::render(one, frame, scale);
            }
            costs.push_back({msSince(t0) / 20, i});
        }
        std::sort(costs.rbegin(), costs.rend());
        double sum = 0;
        for (const auto& c : costs) {
            sum += c.first;
        }
        std::printf("  where the software renderer's time goes (each command alone, %.3f ms in all):\n", sum);
        for (std::size_t k = 0; k < 8 && k < costs.size(); ++k) {
            const auto& c = all.commands[costs[k].second];
            std::printf("    %7.3f ms  command %3zu  kind %d  %s %dx%d  (%.0f,%.0f)-(%.0f,%.0f)\n", costs[k].first,
                        costs[k].second, static_cast<int>(c.kind), c.texture ? "texture" : "no texture",
                        c.texture ? c.texture->getPixelsWide() : 0, c.texture ? c.texture->getPixelsHigh() : 0,
                        c.corners[0].x, c.corners[0].y, c.corners[2].x, c.corners[2].y);
        }
    }
    row("our CPU: update + draw list", cpu);
    row("software renderer (clear + draw)", draw);
    Series total;
    for (std::size_t i = 0; i < cpu.ms.size(); ++i) {
        total.ms.push_back(cpu.ms[i] + draw.ms[i]);
    }
    row("frame (update + draw list + draw)", total);
    if (options.before) {
        row("baseline: the renderer before (fresh picture)", before);
        std::printf("  ratio before / now (p50): %.1fx   (p99): %.1fx\n", before.pct(0.5) / draw.pct(0.5),
                    before.pct(0.99) / draw.pct(0.99));
    }
    if (!options.shots.empty()) {
        const std::string path = options.shots + "/" + name + "-software.png";
        app.director().saveScreenshot(path);
        std::printf("  picture: %s\n", path.c_str());
    }
}

#ifdef VELMORA_BENCH_SDL
// The same frames in a GL window: the whole frame (update, draw list, GL submission, swap) and its parts.
bool glWindow(const char* name, const SceneMaker& make, const Options& options)
{
    engine::HeadlessApp app; // the manual clock and a fresh director; the window replaces its backend
    engine::SdlBackend::Options windowOptions;
    windowOptions.renderer = engine::SdlBackend::Options::Renderer::Gl;
    windowOptions.resizable = false;
    std::string error;
    auto backend = engine::SdlBackend::create(windowOptions, &error);
    if (!backend) {
        std::printf("%s, GL window: not measured (%s)\n", name, error.c_str());
        return false;
    }
    engine::SdlBackend* window = backend.get();
    app.director().setBackend(std::move(backend));
    app.director().runWithScene(make());
    app.runFrames(3);
    Series frame, cpu, submit, driver, swap;
    for (int i = 0; i < options.frames; ++i) {
        engine::Node::markSceneChanged();
        const auto t0 = Clock::now();
        app.runFrame();
        const double total = msSince(t0);
        const auto& times = window->frameTimes();
        frame.ms.push_back(total);
        const double inDriver = window->glRenderer()->lastDriverMs();
        cpu.ms.push_back(total - times.presentMs - inDriver);
        submit.ms.push_back(times.drawMs - inDriver);
        driver.ms.push_back(inDriver);
        swap.ms.push_back(times.presentMs);
    }
    std::printf("%s, GL window (%s, %zu draw calls, %d x %d):\n", name, window->glRenderer()->description().c_str(),
                window->glRenderer()->lastDrawCalls(), window->drawableWidth(), window->drawableHeight());
    row("frame (update + draw list + GL + swap)", frame);
    row("our CPU: update + draw list + submission", cpu);
    row("  of which batching and GL state (ours)", submit);
    row("driver: buffer uploads and draw calls", driver);
    row("driver: swap (rasterising, presenting)", swap);
    if (!options.shots.empty() && std::strchr(name, ' ') == nullptr) {
        const std::string path = options.shots + "/" + name + "-gl.png";
        app.director().saveScreenshot(path);
        std::printf("  picture: %s\n", path.c_str());
    }
    app.director().setBackend(nullptr);
    return true;
}
#endif

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            options.frames = std::max(10, std::atoi(argv[++i]));
        } else if (arg == "--no-gl") {
            options.gl = false;
        } else if (arg == "--costs") {
            options.costs = true;
        } else if (arg == "--no-before") {
            options.before = false;
        } else if (arg == "--shots" && i + 1 < argc) {
            options.shots = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: render_bench [--frames N] [--no-gl] [--no-before] [--costs] [--shots DIR]\n");
            std::exit(0);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: render_bench [--frames N] [--no-gl] [--no-before] [--costs] [--shots DIR]\n");
        return 2;
    }
#ifdef VELMORA_BENCH_SDL
    engine::sdl::installMedia(); // glyphs for the labels
#endif
    std::printf("render_bench: %d frames per scene at 1280x800\n\n", options.frames);
    software("table", bench::makeTableLikeScene, options);
    software("gallery", makeGallery, options);
#ifdef VELMORA_BENCH_SDL
    if (options.gl) {
        std::printf("\n");
        // The floor: an empty frame (clear and swap), what the driver costs before anything is drawn.
        if (glWindow("empty (the floor)", [] { return engine::Scene::create(); }, options)) {
            glWindow("table", bench::makeTableLikeScene, options);
            glWindow("gallery", makeGallery, options);
        }
    }
#endif
    return 0;
}
