// The engine's frame cost on the headless backend: one frame (scheduler, actions, draw-list build) of a scene of
// 2,000 sprites and 200 labels, with every sprite turning (the draw list is built every frame), and with nothing
// changing (an idle frame builds nothing). The baseline is the least any draw list costs: 2,200 world transforms and
// quads written by a plain loop, measured in the same run.
//
// Run (release build): build/release/bench/engine_frame_bench

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/backend/headless/HeadlessApp.h"

namespace {

constexpr int kSprites = 2000;
constexpr int kLabels = 200;

struct Table
{
    engine::HeadlessApp app;
    engine::Ptr<engine::Scene> scene = engine::Scene::create();
    std::vector<engine::Sprite*> sprites;

    explicit Table(bool turning)
    {
        auto texture =
            app.director().getTextureCache()->addImage(engine::Image(32, 32, {200, 60, 60, 255}), "bench/card.png");
        for (int i = 0; i < kSprites; ++i) {
            auto sprite = engine::Sprite::createWithTexture(texture);
            sprite->setPosition(static_cast<float>(20 + (i % 60) * 21), static_cast<float>(20 + (i / 60) * 23));
            if (turning) {
                sprite->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, 360)));
            }
            sprites.push_back(sprite.get());
            scene->addChild(sprite);
        }
        for (int i = 0; i < kLabels; ++i) {
            auto label = engine::Label::createWithSystemFont("总胡:" + std::to_string(i * 7), "", 22);
            label->setPosition(static_cast<float>(60 + (i % 10) * 120), static_cast<float>(40 + (i / 10) * 36));
            scene->addChild(label);
        }
        app.director().runWithScene(scene);
        app.runFrames(2);
    }
};

void BM_FrameEverySpriteTurning(benchmark::State& state)
{
    Table table(true);
    for (auto _ : state) {
        table.app.runFrame();
        benchmark::DoNotOptimize(table.app.director().getDrawList().commands.data());
    }
    state.counters["commands"] = static_cast<double>(table.app.director().getDrawList().commands.size());
}
BENCHMARK(BM_FrameEverySpriteTurning)->Unit(benchmark::kMicrosecond);

void BM_FrameNothingChanging(benchmark::State& state)
{
    Table table(false);
    const auto builds = table.app.director().drawListBuilds();
    for (auto _ : state) {
        table.app.runFrame();
        benchmark::DoNotOptimize(table.app.director().getDrawList().commands.data());
    }
    state.counters["rebuilds"] = static_cast<double>(table.app.director().drawListBuilds() - builds);
}
BENCHMARK(BM_FrameNothingChanging)->Unit(benchmark::kMicrosecond);

// The draw list alone: one node moved, so the whole list is built again, without any action running.
void BM_DrawListBuildOnly(benchmark::State& state)
{
    Table table(false);
    float x = 0;
    for (auto _ : state) {
        table.sprites[0]->setPositionX(x += 1);
        benchmark::DoNotOptimize(table.app.director().getDrawList().commands.data());
    }
}
BENCHMARK(BM_DrawListBuildOnly)->Unit(benchmark::kMicrosecond);

// Baseline: 2,200 rotated transforms and quads by a plain loop into a reused buffer.
void BM_BaselinePlainQuadLoop(benchmark::State& state)
{
    std::vector<engine::DrawCommand> out(kSprites + kLabels);
    float angle = 0;
    for (auto _ : state) {
        angle += 0.01f;
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < kSprites + kLabels; ++i) {
            const engine::AffineTransform t{
                c, -s, s, c, static_cast<float>(i % 60) * 21, static_cast<float>(i / 60) * 23};
            auto& cmd = out[static_cast<std::size_t>(i)];
            cmd.corners[0] = t.apply({0, 0});
            cmd.corners[1] = t.apply({32, 0});
            cmd.corners[2] = t.apply({32, 32});
            cmd.corners[3] = t.apply({0, 32});
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BaselinePlainQuadLoop)->Unit(benchmark::kMicrosecond);

} // namespace
