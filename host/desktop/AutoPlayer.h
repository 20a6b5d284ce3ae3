#pragma once
// AutoPlayer: plays the table for the person, through the same injected touches a player's finger would make (the UI
// test driver's click and drag steps on widgets found by name): whenever the table waits for the player it answers
// the way a plain player would — hu when it is offered, else peng, else chi (the first way in each list), else pass;
// a card dragged above the play line when it is the player's turn; the deal's questions declined, bao-jing declared,
// a round's result closed. It leaves the final tally alone. `velmora --autoplay` uses it for demos and the window
// test; it decides only what to touch, never calls the table's code.
//
// Thread safety: UI thread only. Lifetime: attached to the shared frame loop from start() to stop() or destruction.

#include "engine/Geometry.h"
#include "engine/UiScript.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora::desktop {

class AutoPlayer
{
public:
    // Seconds between two looks at the table (a touch takes a few frames; the table's flights take 0.2-0.7 s).
    static constexpr double kLookInterval = 0.35;

    AutoPlayer() = default;
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    void start();
    void stop();
    // Touches made so far.
    int moves() const { return moves_; }
    // What the last look chose ("" before any), for the log and the tests.
    const std::string& lastMove() const { return lastMove_; }

    // What the table calls for now: a step of the UI driver, or a node to touch at its centre (the chi lists' items
    // share one name, so the item of the deepest open list is found by its panel); neither: nothing to do.
    struct Move
    {
        std::unique_ptr<engine::UiStep> step;
        engine::Node* node = nullptr;
        std::string describe() const;
    };
    // chiFound false: the last chi pressed opened no list, so chi is not pressed again.
    static Move nextMove(bool chiFound = true);

private:
    void frame(float dt);
    void touch(engine::Node* node);

    std::unique_ptr<engine::UiScriptRunner> runner_;
    bool touchDown_ = false; // a touch of a node is down; it goes up on the next frame
    engine::Vec2 touchAt_;
    std::uint64_t listener_ = 0;
    double sinceLook_ = 0;
    int moves_ = 0;
    std::string lastMove_;
};

} // namespace velmora::desktop
