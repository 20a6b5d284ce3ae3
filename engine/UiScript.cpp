/*
 * Builds UI steps from JSON or from the UiStep factories and plays them on the running scene
 * through the event dispatcher and the text input. tick() calls work() for the current step; true
 * means done, and next() then moves to the following step. Steps that span several frames keep
 * their place in phase_, which begin() resets for each step. A step that cannot go on yet leaves
 * its reason in lastSeen_, and this becomes the failure text once the time-out has passed. fail()
 * ends the run at once, without waiting for the time-out.
 */
#include "engine/UiScript.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FrameLoop.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/TextInput.h"
#include "engine/Utf8.h"
#include "engine/ui/Button.h"
#include "engine/ui/LabelWidget.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextEntry.h"
#include "engine/ui/TextField.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <thread>

namespace engine {

namespace {

// The touch id the driver uses, apart from the mouse's 0 so that a person's hand on the mouse does not cancel it.
constexpr int kTouchId = 7;
// One move is sent per tick, and phase_ counts them from 1 up to this number.
constexpr int kDragMoves = 8;

const char* kindName(UiStep::Kind kind)
{
    switch (kind) {
    case UiStep::Kind::Wait:
        return "wait";
    case UiStep::Kind::Click:
        return "click";
    case UiStep::Kind::Type:
        return "type";
    case UiStep::Kind::Key:
        return "key";
    case UiStep::Kind::Drag:
        return "drag";
    case UiStep::Kind::Sleep:
        return "sleep";
    case UiStep::Kind::Shot:
        return "shot";
    case UiStep::Kind::Text:
        return "text";
    case UiStep::Kind::Contains:
        return "contains";
    case UiStep::Kind::Lacks:
        return "lacks";
    }
    return "?";
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Only quotes, backslashes and newlines are escaped; other control characters go out
        // unchanged.
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

std::string number(double value)
{
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros, so 10.0 prints as 10 and 0.25 as
    // 0.25. The longest such result fits well within the buffer.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Breadth-first over children and the inner containers of widgets, the root first.
template <class Accept>
Node* breadthFirst(Node* root, const std::string& name, Accept&& accept, bool includeRoot = true)
{
    if (root == nullptr) {
        return nullptr;
    }
    std::deque<Node*> queue{root};
    while (!queue.empty()) {
        Node* node = queue.front();
        queue.pop_front();
        // A node that is refused here still has its children queued below, so the filter limits
        // what is returned and not where the search goes. The same holds for a root that is left
        // out.
        if (node->getName() == name && accept(node) && (includeRoot || node != root)) {
            return node;
        }
        // Inner nodes are queued ahead of ordinary children, so when both kinds under one parent
        // carry the name, the inner one is found first.
        for (const Ptr<Node>& child : node->getProtectedChildren()) {
            queue.push_back(child.get());
        }
        for (const Ptr<Node>& child : node->getChildren()) {
            queue.push_back(child.get());
        }
    }
    return nullptr;
}

EventDispatcher& events()
{
    return *Director::getInstance()->getEventDispatcher();
}

// The visible edit box that stands in for the (hidden) text field `field`: a text entry beside it, at its place.
ui::TextEntry* replacementOf(const Node* field)
{
    const Node* parent = field->getParent();
    if (parent == nullptr) {
        return nullptr;
    }
    for (const Ptr<Node>& child : parent->getChildren()) {
        auto* entry = dynamic_cast<ui::TextEntry*>(child.get());
        // Both nodes have the same parent, so their positions compare directly. The position is
        // the only tie between a field and its entry: moving one without the other breaks the
        // pairing.
        if (entry != nullptr && entry != field && entry->isVisibleInTree() &&
            entry->getPosition() == field->getPosition()) {
            return entry;
        }
    }
    return nullptr;
}

} // namespace

// =====================================================================================================================
// Steps
// =====================================================================================================================

UiStep UiStep::wait(std::string name, double timeout)
{
    UiStep s;
    s.kind = Kind::Wait;
    s.name = std::move(name);
    s.seconds = timeout;
    return s;
}

UiStep UiStep::click(std::string name, double timeout)
{
    UiStep s;
    s.kind = Kind::Click;
    s.name = std::move(name);
    s.seconds = timeout;
    return s;
}

UiStep UiStep::type(std::string name, std::string text)
{
    UiStep s;
    s.kind = Kind::Type;
    s.name = std::move(name);
    s.text = std::move(text);
    return s;
}

UiStep UiStep::key(std::string name)
{
    UiStep s;
    s.kind = Kind::Key;
    s.name = std::move(name);
    return s;
}

UiStep UiStep::drag(std::string name, float dx, float dy)
{
    UiStep s;
    s.kind = Kind::Drag;
    s.name = std::move(name);
    s.offset = {dx, dy};
    return s;
}

UiStep UiStep::sleep(double seconds)
{
    UiStep s;
    s.kind = Kind::Sleep;
    s.seconds = seconds;
    return s;
}

UiStep UiStep::shot(std::string file)
{
    UiStep s;
    s.kind = Kind::Shot;
    s.name = std::move(file);
    return s;
}

UiStep UiStep::textIs(std::string name, std::string text, double timeout)
{
    UiStep s;
    s.kind = Kind::Text;
    s.name = std::move(name);
    s.text = std::move(text);
    s.seconds = timeout;
    return s;
}

UiStep UiStep::contains(std::string name, std::string text, double timeout)
{
    UiStep s = textIs(std::move(name), std::move(text), timeout);
    s.kind = Kind::Contains;
    return s;
}

UiStep UiStep::lacks(std::string name, std::string text, double timeout)
{
    UiStep s = textIs(std::move(name), std::move(text), timeout);
    s.kind = Kind::Lacks;
    return s;
}

std::string UiStep::describe() const
{
    // A click on Button_Login with a time-out of 5 reads {"click": "Button_Login", "timeout": 5}.
    std::string out = std::string("{\"") + kindName(kind) + "\": ";
    switch (kind) {
    case Kind::Wait:
    case Kind::Click:
    case Kind::Key:
    case Kind::Shot:
        out += quoted(name);
        break;
    case Kind::Sleep:
        out += number(seconds);
        break;
    case Kind::Drag:
        out += "[" + quoted(name) + ", " + number(offset.x) + ", " + number(offset.y) + "]";
        break;
    case Kind::Type:
    case Kind::Text:
    case Kind::Contains:
    case Kind::Lacks:
        out += "[" + quoted(name) + ", " + quoted(text) + "]";
        break;
    }
    // A sleep has already printed its seconds as its value, and 0 stands for the default time-out,
    // so neither is written as a time-out.
    if (kind != Kind::Sleep && seconds > 0) {
        out += ", \"timeout\": " + number(seconds);
    }
    return out + "}";
}

std::optional<std::vector<UiStep>> parseUiScript(const std::string& json, std::string* error)
{
    // Lets each check below store its reason and leave in one statement. The caller may pass a
    // null `error` when the reason does not matter.
    auto refuse = [error](const std::string& why) -> std::optional<std::vector<UiStep>> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError()) {
        return refuse("not valid JSON (at byte " + std::to_string(doc.GetErrorOffset()) + ")");
    }
    if (!doc.IsArray()) {
        return refuse("a script is a JSON array of steps");
    }
    std::vector<UiStep> steps;
    for (rapidjson::SizeType i = 0; i < doc.Size(); ++i) {
        const std::string where = "step " + std::to_string(i) + ": ";
        const rapidjson::Value& v = doc[i];
        if (!v.IsObject()) {
            return refuse(where + "a step is an object");
        }
        double timeout = 0.0;
        // Read ahead of the action, so it may stand before or after it in the object. Zero is
        // refused because a step uses 0 to mean the default.
        if (v.HasMember("timeout")) {
            if (!v["timeout"].IsNumber() || v["timeout"].GetDouble() <= 0) {
                return refuse(where + "\"timeout\" is a positive number of seconds");
            }
            timeout = v["timeout"].GetDouble();
        }
        std::optional<UiStep> step;
        std::string keyName;
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
            // Built with the length, so a key with an embedded NUL character is compared whole
            // rather than cut short.
            const std::string key(m->name.GetString(), m->name.GetStringLength());
            if (key == "timeout") {
                continue;
            }
            // Members are taken in the order they are written, so the message names the action
            // accepted first and then the one that clashes with it.
            if (step) {
                return refuse(where + "one action per step (found \"" + keyName + "\" and \"" + key + "\")");
            }
            keyName = key;
            const rapidjson::Value& a = m->value;
            auto str = [](const rapidjson::Value& s) { return std::string(s.GetString(), s.GetStringLength()); };
            const bool pair = a.IsArray() && a.Size() == 2 && a[0].IsString() && a[1].IsString();
            // Each branch tests the type before it reads the value, because RapidJSON's getters
            // require the matching type. A known key with a value of the wrong form therefore
            // falls through to the last branch, just as an unknown key does.
            if (key == "wait" && a.IsString()) {
                step = UiStep::wait(str(a));
            } else if (key == "click" && a.IsString()) {
                step = UiStep::click(str(a));
            } else if (key == "key" && a.IsString()) {
                if (str(a) != "back") {
                    return refuse(where + "the only key is \"back\"");
                }
                step = UiStep::key(str(a));
            } else if (key == "shot" && a.IsString() && a.GetStringLength() > 0) {
                step = UiStep::shot(str(a));
            } else if (key == "sleep" && a.IsNumber() && a.GetDouble() >= 0) {
                step = UiStep::sleep(a.GetDouble());
            } else if (key == "drag" && a.IsArray() && a.Size() == 3 && a[0].IsString() && a[1].IsNumber() &&
                       a[2].IsNumber()) {
                step = UiStep::drag(str(a[0]), a[1].GetFloat(), a[2].GetFloat());
            } else if (key == "type" && pair) {
                step = UiStep::type(str(a[0]), str(a[1]));
            } else if (key == "text" && pair) {
                step = UiStep::textIs(str(a[0]), str(a[1]));
            } else if (key == "contains" && pair) {
                step = UiStep::contains(str(a[0]), str(a[1]));
            } else if (key == "lacks" && pair) {
                step = UiStep::lacks(str(a[0]), str(a[1]));
            } else {
                return refuse(where + "\"" + key + "\" is not a step or its value has the wrong form");
            }
        }
        if (!step) {
            return refuse(where + "no action");
        }
        // For a sleep, `seconds` is already the length, so a time-out beside it is checked but not
        // used: {"sleep": 2, "timeout": 5} sleeps for 2 seconds.
        if (step->kind != UiStep::Kind::Sleep) {
            step->seconds = timeout;
        }
        steps.push_back(std::move(*step));
    }
    return steps;
}

// =====================================================================================================================
// Finding nodes
// =====================================================================================================================

namespace {

// "Panel_Exit/Button_exchange": each part below the one before it; the first match of each part counts.
template <class Accept>
Node* findPath(const std::string& path, Accept&& accept)
{
    // With no running scene the loop is skipped and the result is null.
    Node* at = Director::getInstance()->getRunningScene();
    std::size_t start = 0;
    while (at != nullptr) {
        const std::size_t slash = path.find('/', start);
        // For "Panel_Exit/Button_exchange" the first slash is at 10, so the first part is
        // "Panel_Exit" and the next search starts at 11. The second part finds no slash and takes
        // the rest.
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // There is no going back: if the first Panel_Exit has no such button below it, a second
        // Panel_Exit is not tried and the whole path fails.
        at = breadthFirst(at, part, accept, start == 0); // the parts after the first lie strictly below
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return at;
}

} // namespace

Node* UiFinder::findVisible(const std::string& name)
{
    // The filter applies to each part of a path, so a hidden node does not block a visible one of
    // the same name further on.
    return findPath(name, [](const Node* node) { return node->isVisibleInTree(); });
}

Node* UiFinder::findAny(const std::string& name)
{
    return findPath(name, [](const Node*) { return true; });
}

// Tries the known types in turn. An empty string is still a text; none means a null node or a type
// outside this list, and doCheck() reports the two cases differently.
std::optional<std::string> UiFinder::textOf(const Node* node)
{
    if (node == nullptr) {
        return std::nullopt;
    }
    if (const auto* entry = dynamic_cast<const ui::TextEntry*>(node)) {
        return entry->getString();
    }
    if (const auto* text = dynamic_cast<const ui::Text*>(node)) {
        return text->getString();
    }
    if (const auto* label = dynamic_cast<const ui::LabelWidget*>(node)) {
        return label->getString();
    }
    if (const auto* button = dynamic_cast<const ui::Button*>(node)) {
        return button->getTitleText();
    }
    if (const auto* label = dynamic_cast<const Label*>(node)) {
        return label->getString();
    }
    return std::nullopt;
}

Vec2 UiFinder::centreOf(const Node* node)
{
    // Half the size is the centre in the node's own coordinates, (50, 20) for a node of 100 by 40.
    // The conversion then carries it to the space in which touches are sent.
    const Size& size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

// =====================================================================================================================
// Running
// =====================================================================================================================

UiScriptRunner::UiScriptRunner(std::vector<UiStep> steps) : UiScriptRunner(std::move(steps), Options{}) {}

UiScriptRunner::UiScriptRunner(std::vector<UiStep> steps, Options options)
    : steps_(std::move(steps)), options_(std::move(options))
{}

double UiScriptRunner::timeout() const
{
    // Needs index_ to be a valid step, which holds while a started run is still Running; after the
    // last step has passed, index_ equals the step count.
    const UiStep& step = steps_[index_];
    return step.seconds > 0 ? step.seconds : options_.defaultTimeout;
}

bool UiScriptRunner::timedOut() const
{
    // Both clocks start in begin(). With a limit of 10 s, 12 s of frame time made in half a second
    // of real time is not yet a time-out.
    const double frames = FrameLoop::shared().elapsed() - frameStart_;
    const double wall = std::chrono::duration<double>(WallClock::now() - wallStart_).count();
    return frames > timeout() && wall > timeout();
}

void UiScriptRunner::begin()
{
    // Clearing lastSeen_ keeps the previous step's reason out of this step's report. point_ may
    // stay as it is, because the steps that use it set it in phase 0.
    phase_ = 0;
    lastSeen_.clear();
    pendingChars_.clear();
    frameStart_ = FrameLoop::shared().elapsed();
    wallStart_ = WallClock::now();
    if (options_.onStep) {
        // Called last, when the step's state and clocks are already set up.
        options_.onStep(index_, steps_[index_]);
    }
}

void UiScriptRunner::fail(const std::string& what)
{
    status_ = Status::Failed;
    // The report reads the current step, so index_ must not have moved on when this is called.
    failure_ = "step " + std::to_string(index_) + " (" + steps_[index_].describe() + "): " + what;
}

void UiScriptRunner::next()
{
    ++index_;
    // index_ now lies past the end, so the return must come before begin(), which reads the step
    // at index_.
    if (index_ >= steps_.size()) {
        status_ = Status::Passed;
        return;
    }
    begin();
}

UiScriptRunner::Status UiScriptRunner::tick()
{
    // A finished run ignores further ticks and keeps its result.
    if (status_ != Status::Running) {
        return status_;
    }
    if (!started_) {
        // The first step begins here rather than in the constructor, so its time-out does not
        // count the time between building the runner and the first tick. An empty script passes at
        // once.
        started_ = true;
        if (steps_.empty()) {
            status_ = Status::Passed;
            return status_;
        }
        begin();
    }
    // Steps that finish at once run in the same frame, so a check right after a click sees the click's frame.
    for (int guard = 0; guard < 64 && status_ == Status::Running; ++guard) {
        // The bound of 64 caps the work of one tick; a longer row of checks carries on in the next
        // one.
        const std::size_t before = index_;
        if (!work()) {
            // work() is tried before the clock is read, so a step whose condition comes true on
            // the last frame still passes. The status test keeps a reason already set by fail()
            // from being overwritten.
            if (status_ == Status::Running && timedOut()) {
                fail(lastSeen_.empty() ? "timed out" : lastSeen_);
            }
            break;
        }
        next();
        if (index_ == before) {
            break;
        }
        // A step that needs frames of its own (a click, a wait) starts on the next frame.
        const UiStep::Kind k = status_ == Status::Running ? steps_[index_].kind : UiStep::Kind::Wait;
        // When the run has just passed, k is set to Wait without reading a step, and the loop ends
        // here.
        if (k != UiStep::Kind::Text && k != UiStep::Kind::Contains && k != UiStep::Kind::Lacks) {
            break;
        }
    }
    return status_;
}

bool UiScriptRunner::work()
{
    const UiStep& step = steps_[index_];
    Director* director = Director::getInstance();
    switch (step.kind) {
    case UiStep::Kind::Wait: {
        if (director->isInTransition()) {
            lastSeen_ = "a scene transition still runs";
            return false;
        }
        if (UiFinder::findVisible(step.name) != nullptr) {
            return true;
        }
        // This second search serves only the report: it tells a hidden node from a missing one.
        lastSeen_ =
            UiFinder::findAny(step.name) != nullptr ? "the node is there but not visible" : "no node of that name";
        return false;
    }
    case UiStep::Kind::Click:
        return doClick(step);
    case UiStep::Kind::Type:
        return doType(step);
    case UiStep::Kind::Key:
        // Press and release go out in the same tick, and nothing is looked up or waited for, so
        // this step is done on its first try.
        events().dispatchKey(KeyCode::Back, true);
        events().dispatchKey(KeyCode::Back, false);
        return true;
    case UiStep::Kind::Drag:
        return doDrag(step);
    case UiStep::Kind::Sleep:
        // The slack absorbs rounding: ten frames of 0.1 s add up to 0.9999999999999999 in doubles
        // and still complete a sleep of 1 s. The time-out reads the same seconds, so the sleep is
        // done before it could expire.
        return FrameLoop::shared().elapsed() - frameStart_ >= step.seconds - 1e-9;
    case UiStep::Kind::Shot:
        return doShot(step);
    case UiStep::Kind::Text:
    case UiStep::Kind::Contains:
    case UiStep::Kind::Lacks:
        return doCheck(step);
    }
    return true;
}

bool UiScriptRunner::doClick(const UiStep& step)
{
    // The release goes to the stored point, so it does not depend on the node still being there or
    // in the same place after the press.
    if (phase_ == 1) {
        events().dispatchTouchEnded(kTouchId, point_);
        return true;
    }
    // Touches are not delivered during a transition, so a press sent now would be lost.
    if (Director::getInstance()->isInTransition()) {
        lastSeen_ = "a scene transition still runs";
        return false;
    }
    Node* node = UiFinder::findVisible(step.name);
    if (node == nullptr) {
        lastSeen_ = UiFinder::findAny(step.name) != nullptr ? "the node is there but not visible"
                                                            : "no visible node of that name";
        return false;
    }
    point_ = UiFinder::centreOf(node);
    events().dispatchTouchBegan(kTouchId, point_);
    // Returning false leaves the release to the next tick, so that a frame runs with the touch
    // held down.
    phase_ = 1;
    return false;
}

bool UiScriptRunner::doType(const UiStep& step)
{
    // Phase 0 finds the box and presses on it, phase 1 releases, phase 2 waits for the focus, then
    // clears the box and queues the characters, and phase 3 types them. A lookup or focus that is
    // not there yet is retried on the next tick.
    TextInput* input = Director::getInstance()->getTextInput();
    if (phase_ == 0) {
        if (Director::getInstance()->isInTransition()) {
            lastSeen_ = "a scene transition still runs";
            return false;
        }
        Node* node = UiFinder::findVisible(step.name);
        // The cast of a null node gives null, so a missing node and one of another type both go on
        // to the text field case below.
        auto* entry = dynamic_cast<ui::TextEntry*>(node);
        if (entry == nullptr) {
            Node* any = node != nullptr ? node : UiFinder::findAny(step.name);
            if (any != nullptr && dynamic_cast<ui::TextField*>(any) != nullptr) {
                entry = replacementOf(any);
            }
        }
        if (entry == nullptr) {
            lastSeen_ = node != nullptr ? "the node is no edit box" : "no visible edit box of that name";
            return false;
        }
        point_ = UiFinder::centreOf(entry);
        events().dispatchTouchBegan(kTouchId, point_);
        phase_ = 1;
        return false;
    }
    if (phase_ == 1) {
        events().dispatchTouchEnded(kTouchId, point_);
        phase_ = 2;
        return false;
    }
    // Read anew on each tick, since the focus can change between frames.
    auto* focused = dynamic_cast<ui::TextEntry*>(input->client());
    if (phase_ == 2) {
        if (focused == nullptr) {
            lastSeen_ = "the edit box did not take the focus (something covers it)";
            return false;
        }
        // Backspaces until empty, as a player clears a box: from its end, since the tap put the caret where it
        // landed.
        input->editKey(EditKey::End);
        // The count is taken once, so the loop ends even if a backspace removes nothing.
        for (std::size_t n = utf8::count(focused->getString()); n > 0; --n) {
            input->deleteBackward();
        }
        for (const std::string_view c : utf8::split(step.text)) {
            pendingChars_.emplace_back(c);
        }
        // There is no return here: the first character goes in during this same tick. With an
        // empty text nothing is queued, and the step simply clears the box.
        phase_ = 3;
    }
    // Losing the focus in this phase fails the step at once instead of retrying, because part of
    // the text may already have been typed.
    if (focused == nullptr) {
        fail("the edit box lost the focus while typing");
        return false;
    }
    // One character per frame: key presses, not a paste.
    if (!pendingChars_.empty()) {
        input->insertText(pendingChars_.front());
        // The comparison below waits for a tick with nothing left to type. For a text of three
        // characters, three ticks insert and the fourth compares.
        pendingChars_.erase(pendingChars_.begin());
        return false;
    }
    if (focused->getString() != step.text) {
        fail("the box holds " + quoted(focused->getString()) + " after typing (a length limit?)");
        return false;
    }
    return true;
}

bool UiScriptRunner::doDrag(const UiStep& step)
{
    if (phase_ == 0) {
        if (Director::getInstance()->isInTransition()) {
            lastSeen_ = "a scene transition still runs";
            return false;
        }
        Node* node = UiFinder::findVisible(step.name);
        if (node == nullptr) {
            lastSeen_ = "no visible node of that name";
            return false;
        }
        point_ = UiFinder::centreOf(node);
        events().dispatchTouchBegan(kTouchId, point_);
        phase_ = 1;
        return false;
    }
    if (phase_ <= kDragMoves) {
        // phase_ runs from 1 to 8 here, so t goes from 1/8 to 1. An offset of (80, 0) moves the
        // touch in steps of 10 and reaches the full offset on the last move.
        const float t = static_cast<float>(phase_) / kDragMoves;
        events().dispatchTouchMoved(kTouchId, point_ + step.offset * t);
        ++phase_;
        return false;
    }
    // Sent one tick after the last move and at the same point, which makes ten ticks for a whole
    // drag: one press, eight moves and this release.
    events().dispatchTouchEnded(kTouchId, point_ + step.offset);
    return true;
}

bool UiScriptRunner::doShot(const UiStep& step)
{
    std::filesystem::path path = step.name;
    // An absolute name is used as it stands; only relative names are put below the shot folder.
    if (path.is_relative()) {
        path = (options_.shotFolder.empty() ? std::filesystem::current_path()
                                            : std::filesystem::path(options_.shotFolder)) /
               path;
    }
    std::error_code ec;
    // The error code keeps this call from throwing and is not looked at: a folder that cannot be
    // made shows up as a failed screenshot below.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!Director::getInstance()->saveScreenshot(path.string())) {
        fail("cannot write " + path.string());
        return false;
    }
    return true;
}

bool UiScriptRunner::doCheck(const UiStep& step)
{
    // Unlike a click, a check does not wait for a transition to end; it reads whatever the lookup
    // finds now.
    Node* node = UiFinder::findVisible(step.name);
    if (node == nullptr) {
        // A hidden text field is read through the edit box that stands in for it.
        Node* any = UiFinder::findAny(step.name);
        if (any != nullptr && dynamic_cast<ui::TextField*>(any) != nullptr) {
            node = replacementOf(any);
        }
    }
    if (node == nullptr) {
        lastSeen_ = UiFinder::findAny(step.name) != nullptr ? "the node is there but not visible"
                                                            : "no visible node of that name";
        return false;
    }
    const std::optional<std::string> shown = UiFinder::textOf(node);
    if (!shown) {
        lastSeen_ = "the node shows no text";
        return false;
    }
    bool holds = false;
    switch (step.kind) {
    case UiStep::Kind::Text:
        holds = *shown == step.text;
        break;
    case UiStep::Kind::Contains:
        // An empty expected text is found in every string, so "contains" then passes and "lacks"
        // does not.
        holds = shown->find(step.text) != std::string::npos;
        break;
    default:
        // Only "lacks" gets here, as work() sends no other kinds. It still needs a visible node
        // that shows text: a missing node is retried and does not count as lacking the text.
        holds = shown->find(step.text) == std::string::npos;
        break;
    }
    if (!holds) {
        lastSeen_ = "it shows " + quoted(*shown);
    }
    return holds;
}

UiScriptRunner::Status UiScriptRunner::runToEnd(FrameLoop& loop)
{
    // The first tick comes before the first frame. Sleeps and time-outs read FrameLoop::shared(),
    // so `loop` has to be the one that advances that clock.
    while (tick() == Status::Running) {
        loop.runFrame();
        std::this_thread::yield();
    }
    return status_;
}

void UiScriptRunner::attach(std::function<void(Status)> done)
{
    FrameLoop& loop = FrameLoop::shared();
    // The id is known only after the listener has been handed over, so the lambda reads it from
    // listener_ through `this` instead of capturing it.
    listener_ = loop.addFrameListener([this, done = std::move(done)](float) {
        if (tick() != Status::Running) {
            FrameLoop::shared().removeFrameListener(listener_);
            // The callback is optional; an empty one just lets the run end, and the result can
            // still be read from status().
            if (done) {
                done(status_);
            }
        }
    });
}

} // namespace engine
