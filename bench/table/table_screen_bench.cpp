// table_screen_bench: what a frame of the real table screen costs when it is at its fullest: four seats with their
// heads, 4 × 38 discards, 4 × 5 groups of four, a hand of 15 cards, an operation word bursting in again and again,
// a bao-jing animation looping, coins flying from seat to seat all the time, a floating score.
//
// Each variant runs 600 frames of 1/60 s on the manual clock, every frame drawn whole (the worst case). Per frame:
//   - our CPU: the scheduler, the actions and the draw-list build (and, in the GL window, the submission);
//   - in the GL window (a build with SDL under a display): the whole frame, swap included.
// The baseline, measured in the same run the same way, is the engine's table-like scene of the render bench (made
// of the same kind of parts by hand): the ratio says what the real screen costs beyond it. Run it under Xvfb for
// Mesa's software GL:
//
//   scripts/with-xvfb build/release/bench/table_screen_bench [--frames N] [--no-gl] [--shot FILE]
//
// Exit status: 0 done; 1 the screen cannot be built; 2 usage error.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/render/TableLikeScene.h"
#include "engine/Director.h"
#include "engine/FrameLoop.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "games/quillmar/ui/GameTableUI.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"
#include "tests/support/UserRecordSupport.h"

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
    std::printf("  %-46s p50 %8.3f ms   p99 %8.3f ms\n", what, s.pct(0.5), s.pct(0.99));
}

struct Options
{
    int frames = 600;
    bool gl = true;
    std::string shot;
};

constexpr std::uint8_t kDesk = 3;
constexpr std::uint8_t kMySeat = 0;

// The fullest table: built once per variant on a fresh director. The screen is kept alive by its scene.
struct FullTable
{
    engine::Ptr<engine::Scene> scene;
    Quillmar::GameTableUI* table = nullptr;
    int frame = 0;

    static FullTable make()
    {
        FullTable t;
        QM::QMRoomLogic* session = QM::QMRoomLogic::getInstance();
        session->ownUser().userId = 1000;
        session->ownUser().deskNo = kDesk;
        session->ownUser().deskStation = kMySeat;
        QM::QMUserInfoModule::getInstance()->clear();
        for (int seat = 0; seat < 4; ++seat) {
            const std::string nick = "牌友" + std::to_string(seat + 1);
            QM::tagUserInfoStruct u = velmora::test::makeUser(1000 + seat, kDesk, static_cast<std::uint8_t>(seat),
                                                              QM::USER_STATE_PLAYING, nick.c_str());
            u.isMale = seat % 2 == 0 ? 1 : 0;
            u.points = 100 * seat;
            QM::QMUserInfoModule::getInstance()->updateUser(&u);
        }
        engine::Ptr<Quillmar::GameTableUI> table = Quillmar::GameTableUI::create(kDesk, true);
        if (!table) {
            std::fprintf(stderr, "table_screen_bench: the table screen cannot be built (its resources are missing)\n");
            std::exit(1);
        }
        t.scene = engine::Scene::create();
        t.scene->setName(Quillmar::GameTableUI::kName);
        t.scene->addChild(table);
        t.table = table.get();
        Quillmar::GameTableUI& ui = *t.table;
        for (std::uint8_t seat = 0; seat < 4; ++seat) {
            ui.onUserSitCallback(seat, seat);
            std::uint8_t row[Quillmar::kMaxDiscardCards];
            for (int i = 0; i < Quillmar::kMaxDiscardCards; ++i) {
                row[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 0x01 + i % 10 : 0x11 + i % 10);
            }
            ui.onDrawOutCardListCallback(seat, row, Quillmar::kMaxDiscardCards);
            Quillmar::ShowGroups groups;
            std::memset(groups, 0xFF, sizeof groups);
            Quillmar::ShowGroupTypes types{};
            for (int g = 0; g < Quillmar::kRoundEndGroups; ++g) {
                std::memset(groups[g], 0x02 + g, 4);
                types[g] = Quillmar::OPERATE_TI_LONG;
            }
            ui.onDrawShowCardListCallback(seat, groups, Quillmar::kRoundEndGroups, types);
            ui.onShowBaoJingAnimateCallback(seat, seat == 2);
        }
        Quillmar::HandColumns hand{};
        const std::uint8_t cards[15] = {0x01, 0x11, 0x02, 0x12, 0x03, 0x13, 0x04, 0x14,
                                        0x05, 0x15, 0x06, 0x16, 0x07, 0x17, 0x08};
        for (int i = 0; i < 15; ++i) {
            hand[i / 3][i % 3] = cards[i];
        }
        ui.onShowHandCardCallback(hand);
        ui.onSetBankerCallback(0, 1);
        ui.onSetBackCardCountCallback(23, true);
        ui.onShowUserArrowCallback(1, true);
        ui.onShowGetOrOutCardCallback(1, 0x1A, true);
        ui.onSetSelfCanOutCardCallback(true);
        return t;
    }

    // What keeps moving: an operation word every second, coins every half second.
    void step()
    {
        if (frame % 60 == 0) {
            table->onShowOperateAnimateCallback(static_cast<std::uint8_t>((frame / 60) % 4), Quillmar::OPERATE_PENG);
        }
        if (frame % 30 == 0) {
            const std::uint8_t views[4] = {0, 1, 2, 3};
            const std::int64_t deltas[4] = {30, -10, -10, -10};
            const std::int64_t totals[4] = {30, -10, -10, -10};
            table->onShowSystemRltScoreCallback(views, deltas, totals);
        }
        ++frame;
    }
};

using Prepare = std::function<void(engine::HeadlessApp&)>;
using Step = std::function<void()>;

struct Figures
{
    Series cpu;   // our CPU: update + draw list (+ submission in the window)
    Series frame; // the whole frame in the window
    std::size_t commands = 0;
};

Figures software(const Prepare& prepare, const Step& step, const Options& options)
{
    engine::HeadlessApp app;
    prepare(app);
    app.runFrames(3);
    Figures f;
    for (int i = 0; i < options.frames; ++i) {
        step();
        engine::Node::markSceneChanged();
        const auto t0 = Clock::now();
        app.runFrame();
        f.commands = app.director().getDrawList().commands.size();
        f.cpu.ms.push_back(msSince(t0));
    }
    if (!options.shot.empty() && f.commands > 0) {
        app.director().saveScreenshot(options.shot);
    }
    return f;
}

#ifdef VELMORA_BENCH_SDL
bool glWindow(const Prepare& prepare, const Step& step, const Options& options, Figures& f)
{
    engine::HeadlessApp app;
    engine::SdlBackend::Options windowOptions;
    windowOptions.renderer = engine::SdlBackend::Options::Renderer::Gl;
    windowOptions.resizable = false;
    std::string error;
    auto backend = engine::SdlBackend::create(windowOptions, &error);
    if (!backend) {
        std::printf("GL window: not measured (%s)\n", error.c_str());
        return false;
    }
    engine::SdlBackend* window = backend.get();
    app.director().setBackend(std::move(backend));
    prepare(app);
    app.runFrames(3);
    for (int i = 0; i < options.frames; ++i) {
        step();
        engine::Node::markSceneChanged();
        const auto t0 = Clock::now();
        app.runFrame();
        const double total = msSince(t0);
        f.commands = app.director().getDrawList().commands.size();
        f.frame.ms.push_back(total);
        f.cpu.ms.push_back(total - window->frameTimes().presentMs - window->glRenderer()->lastDriverMs());
    }
    app.director().setBackend(nullptr);
    return true;
}
#endif

void report(const char* what, const Figures& table, const Figures& baseline, bool window)
{
    std::printf("%s (%zu draw commands; the baseline scene %zu):\n", what, table.commands, baseline.commands);
    row("table screen: our CPU per frame", table.cpu);
    row("baseline (table-like scene): our CPU per frame", baseline.cpu);
    if (window) {
        row("table screen: whole frame in the window", table.frame);
        row("baseline: whole frame in the window", baseline.frame);
    }
    std::printf("  ratio table screen / baseline, our CPU (p50): %.2fx   (p99): %.2fx\n",
                table.cpu.pct(0.5) / std::max(1e-9, baseline.cpu.pct(0.5)),
                table.cpu.pct(0.99) / std::max(1e-9, baseline.cpu.pct(0.99)));
    if (window) {
        const double p99 = table.frame.pct(0.99);
        std::printf("  the window holds 60 fps (p99 <= 16.7 ms): %s (p99 %.2f ms)\n", p99 <= 16.7 ? "yes" : "no", p99);
    }
    std::printf("  our CPU within 1 ms per frame (p50): %s\n\n", table.cpu.pct(0.5) <= 1.0 ? "yes" : "no");
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            options.frames = std::max(10, std::atoi(argv[++i]));
        } else if (arg == "--no-gl") {
            options.gl = false;
        } else if (arg == "--shot" && i + 1 < argc) {
            options.shot = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: table_screen_bench [--frames N] [--no-gl] [--shot FILE]\n");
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
        std::fprintf(stderr, "usage: table_screen_bench [--frames N] [--no-gl] [--shot FILE]\n");
        return 2;
    }
#ifdef VELMORA_BENCH_SDL
    engine::sdl::installMedia();
#endif
    std::printf("table_screen_bench: %d frames per variant at 1280x800\n\n", options.frames);
    FullTable full;
    const Prepare table = [&full](engine::HeadlessApp& app) {
        full = FullTable::make();
        app.director().runWithScene(full.scene);
    };
    const Step tableStep = [&full] { full.step(); };
    const Prepare likeTable = [](engine::HeadlessApp& app) {
        app.director().runWithScene(bench::makeTableLikeScene());
    };
    const Step none = [] {};

    Options noShot = options;
    noShot.shot.clear();
    const Figures headlessTable = software(table, tableStep, options);
    full = FullTable();
    const Figures headlessBaseline = software(likeTable, none, noShot);
    report("headless (draw list only)", headlessTable, headlessBaseline, false);
#ifdef VELMORA_BENCH_SDL
    if (options.gl) {
        Figures glTable, glBaseline;
        if (glWindow(table, tableStep, options, glTable)) {
            full = FullTable();
            glWindow(likeTable, none, options, glBaseline);
            report("GL window", glTable, glBaseline, true);
        }
    }
#endif
    full = FullTable();
    return 0;
}
