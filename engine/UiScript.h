#pragma once
// The UI test driver: drives the screens by widget name as a player would, from C++ tests and from script files
// (velmora --script FILE). docs/ui-script.md describes the script format.
//
// A script is a list of steps run in order:
//   wait NAME [timeout]      a node of that name (or the running scene of that name) is present and visible, and no
//                            scene transition runs
//   click NAME               a touch down and, a frame later, up at the centre of the first visible node of that
//                            name, breadth-first from the running scene: whatever lies on top at that point gets
//                            the touch, as under a finger
//   type NAME TEXT           taps the edit box of that name (or the edit box that replaces the hidden text field of
//                            that name) to focus it, deletes its text with End and backspaces and types the text
//                            character by character
//   key back                 the back key
//   drag NAME DX DY          a touch down at the node's centre, moved by (DX, DY) design points over eight frames
//   sleep S                  S seconds of frame time pass
//   shot FILE                the screen as a PNG (a relative name goes into the shot folder)
//   text NAME TEXT           the node shows exactly this text (a hidden text field: the edit box in its place)
//   contains NAME TEXT       its text holds this text
//   lacks NAME TEXT          its text does not hold this text
//
// Waiting: every step that looks for a node (all but key, sleep and shot) retries each frame until it can be done or
// its time-out has passed (default 10 s, a step's own "timeout" beside its key). The time-out counts on the wall
// clock as well as in frame time: a test on the manual clock makes frames far faster than the servers it waits for
// answer, so a step fails only when both have passed.
//
// A failed step ends the run; its report names the step, its index (0-based) and what was found.
//
// Thread safety: UI thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Node;
class FrameLoop;

struct UiStep
{
    enum class Kind
    {
        Wait,
        Click,
        Type,
        Key,
        Drag,
        Sleep,
        Shot,
        Text,
        Contains,
        Lacks,
    };

    Kind kind = Kind::Wait;
    std::string name;     // the node's name; the key's name; the shot's file
    std::string text;     // typed or expected text
    Vec2 offset;          // drag
    double seconds = 0.0; // sleep: the time; other steps: the time-out (0 = the default)

    // The step as it is written in a script (for reports).
    std::string describe() const;

    static UiStep wait(std::string name, double timeout = 0.0);
    static UiStep click(std::string name, double timeout = 0.0);
    static UiStep type(std::string name, std::string text);
    static UiStep key(std::string name);
    static UiStep drag(std::string name, float dx, float dy);
    static UiStep sleep(double seconds);
    static UiStep shot(std::string file);
    static UiStep textIs(std::string name, std::string text, double timeout = 0.0);
    static UiStep contains(std::string name, std::string text, double timeout = 0.0);
    static UiStep lacks(std::string name, std::string text, double timeout = 0.0);
};

// Reads a script: a JSON array of one-key objects (docs/ui-script.md). None, with the reason, when it is malformed.
std::optional<std::vector<UiStep>> parseUiScript(const std::string& json, std::string* error);

// Finding and reading nodes the way the steps do.
class UiFinder
{
public:
    // The first node of that name that is visible (itself and every ancestor), breadth-first from the running scene
    // (the scene itself first), through the inner containers of widgets. Null when there is none. A name with "/"
    // ("Panel_Exit/Button_exchange") is a path: each part is looked for below the node the part before it found.
    static Node* findVisible(const std::string& name);
    // The same without the visibility condition.
    static Node* findAny(const std::string& name);
    // The text a node shows: a label's, a text widget's, an edit box's or text field's typed text, a button's title,
    // a text atlas's or bitmap font text's string. None for a node that shows no text.
    static std::optional<std::string> textOf(const Node* node);
    // The centre of a node's content rectangle in design points.
    static Vec2 centreOf(const Node* node);
};

// Runs steps one after another on the frame loop: tick() once per frame does as much of the current step as the
// frame allows.
class UiScriptRunner
{
public:
    enum class Status
    {
        Running,
        Passed,
        Failed,
    };

    struct Options
    {
        double defaultTimeout = 10.0; // seconds
        std::string shotFolder;       // where relative shot names go; empty = the current folder
        // Called as each step starts (index, step): the headless journey prints the screens it passes.
        std::function<void(std::size_t, const UiStep&)> onStep;
    };

    explicit UiScriptRunner(std::vector<UiStep> steps);
    UiScriptRunner(std::vector<UiStep> steps, Options options);

    // Works on the current step; call it once per frame (between frames).
    Status tick();
    Status status() const { return status_; }
    // "step 3 (click \"Button_Login\"): no visible node of that name" when failed.
    const std::string& failure() const { return failure_; }
    std::size_t currentIndex() const { return index_; }
    std::size_t stepCount() const { return steps_.size(); }

    // Runs the steps to the end on `loop` (manual clock in tests): a frame, then tick(), yielding the processor
    // between frames so that the servers' threads run. Returns the final status.
    Status runToEnd(FrameLoop& loop);

    // Attaches the runner to the shared frame loop: tick() after every frame until the run ends, then `done` with the
    // final status (the window host ends its loop there). The runner must outlive the attachment.
    void attach(std::function<void(Status)> done);

private:
    using WallClock = std::chrono::steady_clock;

    void begin();
    void fail(const std::string& what);
    void next();
    bool timedOut() const;
    double timeout() const;
    // One frame of the current step; true when it is done.
    bool work();
    bool doClick(const UiStep& step);
    bool doType(const UiStep& step);
    bool doDrag(const UiStep& step);
    bool doShot(const UiStep& step);
    bool doCheck(const UiStep& step);

    std::vector<UiStep> steps_;
    Options options_;
    std::size_t index_ = 0;
    Status status_ = Status::Running;
    std::string failure_;
    bool started_ = false;

    // The current step's progress.
    int phase_ = 0;
    Vec2 point_;
    double frameStart_ = 0.0;
    WallClock::time_point wallStart_;
    std::string lastSeen_; // what a retried step found the last time (for the report)
    std::vector<std::string> pendingChars_;
    std::uint64_t listener_ = 0;
};

} // namespace engine
