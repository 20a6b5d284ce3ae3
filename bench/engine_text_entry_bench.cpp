// The cost of one keystroke in an edit box holding a long line (300 characters, Latin and Chinese mixed): typed at
// the end of the line (the common case: the box keeps the measured widths of the unchanged start of the line) and
// in its middle (every boundary after the caret is measured again). The baseline is laying the same line out once
// in a label, measured in the same run: a keystroke should cost about as much as that, or less.
//
// Run (release build): build/release/bench/engine_text_entry_bench

#include <benchmark/benchmark.h>

#include <string>

#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/EditBox.h"

namespace {

constexpr int kChars = 300;

std::string longLine()
{
    std::string line;
    for (int i = 0; i < kChars; ++i) {
        line += i % 3 == 0 ? "胡" : (i % 3 == 1 ? "a" : "7");
    }
    return line;
}

struct Box
{
    engine::HeadlessApp app;
    engine::Ptr<engine::Scene> scene = engine::Scene::create();
    engine::Ptr<engine::ui::EditBox> box = engine::ui::EditBox::create({300, 40});

    explicit Box(std::size_t caret)
    {
        scene->addChild(box);
        app.director().runWithScene(scene);
        box->setText(longLine());
        box->attachWithIME();
        box->setCaretIndex(caret);
    }
};

void BM_KeystrokeAtTheEnd(benchmark::State& state)
{
    Box b(kChars);
    for (auto _ : state) {
        b.app.typeText("中");
        b.app.pressBackspace();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeystrokeAtTheEnd);

void BM_KeystrokeInTheMiddle(benchmark::State& state)
{
    Box b(kChars / 2);
    for (auto _ : state) {
        b.app.typeText("中");
        b.app.pressBackspace();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeystrokeInTheMiddle);

void BM_CaretMove(benchmark::State& state)
{
    Box b(kChars / 2);
    for (auto _ : state) {
        b.app.pressEditKey(engine::EditKey::Left);
        b.app.pressEditKey(engine::EditKey::Right);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CaretMove);

void BM_Baseline_LabelLaysTheLineOut(benchmark::State& state)
{
    engine::HeadlessApp app;
    auto label = engine::Label::createWithSystemFont("", "", 24);
    const std::string a = longLine();
    const std::string b = a + "中";
    bool flip = false;
    for (auto _ : state) {
        label->setString(flip ? a : b);
        flip = !flip;
        benchmark::DoNotOptimize(label->getContentSize());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_LabelLaysTheLineOut);

} // namespace
