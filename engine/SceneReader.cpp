/*
 * Builds a node tree from a JSON scene file. load() fetches the text and loadFromString() parses
 * it, checks the format, registers the listed atlases and starts build() at the root. build()
 * looks up a maker by type name, applies the properties common to all types and recurses into the
 * children, laying out each finished child before attaching it. One Context travels through the
 * recursion with the node count and the error text. The first error ends the whole load with null,
 * so a caller gets a complete tree or nothing.
 */
#include "engine/SceneReader.h"

#include <rapidjson/document.h>

#include <cctype>
#include <functional>
#include <map>

#include "base/QMJson.h"
#include "base/QMLog.h"
#include "engine/AnimatedSprite.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

namespace engine {

namespace {

// Index of this file
//   1. reading values (numbers, points, colours) with defaults
//   2. the node types
//   3. the common properties and the tree walk

using Json = rapidjson::Value;

// State of one load, passed by reference through the recursion. nodes counts over the whole tree,
// not per branch, and error holds the message that loadFromString() logs after a failure.
struct Context
{
    std::string source;
    int nodes = 0;
    std::string error;
};

// 1. Values ---------------------------------------------------------------------------------------------------------

bool has(const Json& v, const char* key)
{
    // rapidjson asserts when a member is looked up on a non-object or read under an absent key.
    // The readers below go through this test first, so they may be handed a value of any kind.
    return v.IsObject() && v.HasMember(key);
}

float number(const Json& v, const char* key, float fallback)
{
    return has(v, key) && v[key].IsNumber() ? v[key].GetFloat() : fallback;
}

// A number written as 3.0 is parsed as a double and is no int here, so it gives the fallback.
int integer(const Json& v, const char* key, int fallback)
{
    return has(v, key) && v[key].IsInt() ? v[key].GetInt() : fallback;
}

bool boolean(const Json& v, const char* key, bool fallback)
{
    return has(v, key) && v[key].IsBool() ? v[key].GetBool() : fallback;
}

std::string text(const Json& v, const char* key, const std::string& fallback = {})
{
    // The explicit length keeps text after an embedded zero character, which a plain C string
    // would cut off.
    return has(v, key) && v[key].IsString() ? std::string(v[key].GetString(), v[key].GetStringLength()) : fallback;
}

// a and b are written only on success, so a caller can load them with defaults first and ignore
// the result, as labelEffects() does with the shadow offset.
bool pair(const Json& v, const char* key, float& a, float& b)
{
    if (!has(v, key) || !v[key].IsArray() || v[key].Size() != 2 || !v[key][0].IsNumber() || !v[key][1].IsNumber()) {
        return false;
    }
    a = v[key][0].GetFloat();
    b = v[key][1].GetFloat();
    return true;
}

// The caller must have checked IsInt() already, since GetInt() asserts on other types. -5 becomes
// 0 and 300 becomes 255.
std::uint8_t channel(const Json& c)
{
    return static_cast<std::uint8_t>(std::clamp(c.GetInt(), 0, 255));
}

// [r, g, b] or [r, g, b, a].
bool colour(const Json& v, const char* key, Color4B& out)
{
    if (!has(v, key) || !v[key].IsArray() || (v[key].Size() != 3 && v[key].Size() != 4)) {
        return false;
    }
    const auto& c = v[key];
    // Every entry is checked before out is touched, so a bad colour leaves the caller's default
    // whole. Three entries give alpha 255.
    for (unsigned i = 0; i < c.Size(); ++i) {
        if (!c[i].IsInt()) {
            return false;
        }
    }
    out = Color4B(channel(c[0]), channel(c[1]), channel(c[2]), c.Size() == 4 ? channel(c[3]) : std::uint8_t{255});
    return true;
}

// [left, top, right, bottom] in the picture's pixels, each at least 0.
bool capInsets(const Json& v, const char* key, CapInsets& out)
{
    if (!has(v, key) || !v[key].IsArray() || v[key].Size() != 4) {
        return false;
    }
    // Values gather in e first, so a bad fourth entry cannot leave out half changed. [-3, 4, 5, 6]
    // becomes 0, 4, 5, 6.
    float e[4];
    for (unsigned i = 0; i < 4; ++i) {
        if (!v[key][i].IsNumber()) {
            return false;
        }
        e[i] = std::max(0.0f, v[key][i].GetFloat());
    }
    out = {e[0], e[1], e[2], e[3]};
    return true;
}

// The label effects of a text or a button title: "<prefix>outline": {"color", "width"}, "<prefix>shadow":
// {"color", "offset", "blur"}, "<prefix>bold".
void labelEffects(const Json& v, const std::string& prefix, Label& label)
{
    // Joins prefix and name in camel case: "title" and "outline" give "titleOutline", while an
    // empty prefix leaves "outline" as it is.
    auto key = [&](const char* name) {
        std::string k = prefix.empty() ? std::string(name) : prefix + name;
        if (!prefix.empty()) {
            k[prefix.size()] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[prefix.size()])));
        }
        return k;
    };
    const std::string outline = key("outline"), shadow = key("shadow"), bold = key("bold");
    if (has(v, outline.c_str()) && v[outline.c_str()].IsObject()) {
        const Json& o = v[outline.c_str()];
        // Preset because colour() leaves c alone on failure: an empty "outline" object still turns
        // on a black outline of width 2. The shadow below works the same way, with alpha 160 and
        // offset (2, -2).
        Color4B c(0, 0, 0, 255);
        colour(o, "color", c);
        label.enableOutline(c, number(o, "width", 2));
    }
    if (has(v, shadow.c_str()) && v[shadow.c_str()].IsObject()) {
        const Json& s = v[shadow.c_str()];
        Color4B c(0, 0, 0, 160);
        colour(s, "color", c);
        float dx = 2, dy = -2;
        pair(s, "offset", dx, dy);
        label.enableShadow(c, Size(dx, dy), number(s, "blur", 2));
    }
    if (boolean(v, bold.c_str(), false)) {
        label.enableBold(true);
    }
}

TextHAlignment hAlign(const std::string& s)
{
    // An unknown word falls back to left, the same value the makers pass when the key is absent.
    return s == "center" ? TextHAlignment::Center : s == "right" ? TextHAlignment::Right : TextHAlignment::Left;
}

TextVAlignment vAlign(const std::string& s)
{
    return s == "center" ? TextVAlignment::Center : s == "bottom" ? TextVAlignment::Bottom : TextVAlignment::Top;
}

// Turns a "layout" object into one mode per axis. The keys are tried in a fixed order, edges
// first, then centre, then percent, and the first match wins: {"left": 10, "right": 20, "centerX":
// 5} stretches with margins 10 and 20 and ignores centerX. With none of the keys, the axis keeps
// the mode LayoutParameter starts with.
ui::LayoutParameter layoutOf(const Json& v)
{
    using LP = ui::LayoutParameter;
    LP p;
    // Presence counts, not the value: "left": 0 still ties the widget to the left edge, which a
    // test for a nonzero margin would miss.
    const bool left = has(v, "left"), right = has(v, "right"), bottom = has(v, "bottom"), top = has(v, "top");
    p.left = number(v, "left", 0);
    p.right = number(v, "right", 0);
    p.bottom = number(v, "bottom", 0);
    p.top = number(v, "top", 0);
    if (left && right) {
        p.horizontal = LP::Horizontal::Stretch;
    } else if (left) {
        p.horizontal = LP::Horizontal::Left;
    } else if (right) {
        p.horizontal = LP::Horizontal::Right;
    } else if (has(v, "centerX")) {
        p.horizontal = LP::Horizontal::Center;
        p.offsetX = number(v, "centerX", 0);
    } else if (has(v, "percentX")) {
        p.horizontal = LP::Horizontal::Percent;
        p.percentX = number(v, "percentX", 0);
    }
    if (bottom && top) {
        p.vertical = LP::Vertical::Stretch;
    } else if (bottom) {
        p.vertical = LP::Vertical::Bottom;
    } else if (top) {
        p.vertical = LP::Vertical::Top;
    } else if (has(v, "centerY")) {
        p.vertical = LP::Vertical::Center;
        p.offsetY = number(v, "centerY", 0);
    } else if (has(v, "percentY")) {
        p.vertical = LP::Vertical::Percent;
        p.percentY = number(v, "percentY", 0);
    }
    // Relative sizes are read whatever mode was chosen above; 0 stands for an absent key.
    p.percentWidth = number(v, "percentWidth", 0);
    p.percentHeight = number(v, "percentHeight", 0);
    return p;
}

// 2. Node types ----------------------------------------------------------------------------------------------------

// Builds the node of one type from its own properties. `sized` says whether the file gives a size.
using Maker = std::function<Ptr<Node>(const Json& v, bool sized, Context& ctx)>;

// Builds a panel with an optional colour and picture behind it. If "background" is not an object,
// the readers find no keys in it and the panel stays plain.
Ptr<Node> makePanel(const Json& v)
{
    auto panel = ui::Layout::create();
    if (has(v, "background")) {
        const Json& bg = v["background"];
        Color4B c;
        if (colour(bg, "color", c)) {
            panel->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
            panel->setBackGroundColor(c.rgb());
            // Without "opacity" the colour's own alpha is used: [0, 0, 0, 128] gives 128, and
            // adding "opacity": 200 gives 200. The clamp comes before the cast because a cast
            // alone would wrap 256 to 0.
            panel->setBackGroundColorOpacity(
                static_cast<std::uint8_t>(std::clamp(integer(bg, "opacity", c.a), 0, 255)));
        }
        if (has(bg, "image")) {
            panel->setBackGroundImage(text(bg, "image"));
        }
        CapInsets insets;
        if (capInsets(bg, "capInsets", insets)) {
            panel->setBackGroundImageCapInsets(insets);
        }
    }
    panel->setClippingEnabled(boolean(v, "clip", false));
    return panel;
}

// Maps the "type" text of a node to the function that makes it. The table is built on the first
// call and shared by later loads, so a maker must keep no state between nodes. A new type needs
// only an entry here; name, position, size and the like are left to applyCommon(). The return
// types are spelled out so that a maker can return either its own pointer type or nullptr.
const std::map<std::string, Maker>& makers()
{
    static const std::map<std::string, Maker> table = {
        {"Node", [](const Json&, bool, Context&) -> Ptr<Node> { return Node::create(); }},
        {"Panel", [](const Json& v, bool, Context&) -> Ptr<Node> { return makePanel(v); }},
        {"Image",
         [](const Json& v, bool sized, Context&) -> Ptr<Node> {
             auto image = ui::ImageView::create();
             // True only when the file gives no size. The size itself is set later by
             // applyCommon(), so the maker just picks the mode, as the other makers that use
             // `sized` do.
             image->ignoreContentAdaptWithSize(!sized);
             image->loadTexture(text(v, "image"));
             CapInsets insets;
             if (capInsets(v, "capInsets", insets)) {
                 image->setCapInsets(insets);
             }
             return image;
         }},
        {"Sprite",
         [](const Json& v, bool, Context&) -> Ptr<Node> {
             auto sprite = Sprite::create();
             const std::string name = text(v, "image");
             // The name is tried as a sprite frame first and as a picture file second, so a frame
             // from a loaded atlas wins over a file of the same name. An empty name skips both.
             if (!name.empty() && !sprite->setSpriteFrame(name)) {
                 sprite->setTexture(name);
             }
             CapInsets insets;
             if (capInsets(v, "capInsets", insets)) {
                 sprite->setCapInsets(insets);
             }
             return sprite;
         }},
        {"Button",
         [](const Json& v, bool sized, Context&) -> Ptr<Node> {
             auto button = ui::Button::create();
             button->ignoreContentAdaptWithSize(!sized);
             button->loadTextures(text(v, "normal"), text(v, "pressed"), text(v, "disabled"));
             if (has(v, "titleFont")) {
                 button->setTitleFontName(text(v, "titleFont"));
             }
             button->setTitleFontSize(number(v, "titleSize", 24));
             Color4B c;
             if (colour(v, "titleColor", c)) {
                 button->setTitleColor(c.rgb());
             }
             CapInsets insets;
             if (capInsets(v, "capInsets", insets)) {
                 button->setCapInsets(insets);
             }
             // Reads titleOutline, titleShadow and titleBold. The effects go straight to the label
             // inside the button, so that label must exist by now.
             labelEffects(v, "title", *button->getTitleRenderer());
             button->setTitleText(text(v, "title"));
             // Two separate switches: a file can set "bright" to false and leave the button
             // enabled, or the reverse.
             button->setEnabled(boolean(v, "enabled", true));
             button->setBright(boolean(v, "bright", true));
             return button;
         }},
        {"Text",
         [](const Json& v, bool sized, Context&) -> Ptr<Node> {
             auto label = ui::Text::create(text(v, "text"), text(v, "font"), number(v, "fontSize", 24));
             Color4B c;
             if (colour(v, "textColor", c)) {
                 label->setTextColor(c);
             }
             label->setTextHorizontalAlignment(hAlign(text(v, "hAlign", "left")));
             label->setTextVerticalAlignment(vAlign(text(v, "vAlign", "top")));
             // The empty prefix means the keys are plain "outline", "shadow" and "bold" on the
             // node itself.
             labelEffects(v, "", *label->getVirtualRenderer());
             label->ignoreContentAdaptWithSize(!sized);
             return label;
         }},
        {"TextBMFont",
         [](const Json& v, bool, Context&) -> Ptr<Node> {
             return ui::TextBMFont::create(text(v, "text"), text(v, "font"));
         }},
        {"TextAtlas",
         [](const Json& v, bool, Context&) -> Ptr<Node> {
             // Missing item sizes are passed on as 0, and the character map starts at "0" unless
             // the file names another character.
             return ui::TextAtlas::create(text(v, "text"), text(v, "charMap"), integer(v, "itemWidth", 0),
                                          integer(v, "itemHeight", 0), text(v, "startChar", "0"));
         }},
        {"CheckBox",
         [](const Json& v, bool sized, Context&) -> Ptr<Node> {
             auto box = ui::CheckBox::create();
             box->ignoreContentAdaptWithSize(!sized);
             box->loadTextureBackGround(text(v, "background"));
             box->loadTextureFrontCross(text(v, "cross"));
             box->setSelected(boolean(v, "selected", false));
             return box;
         }},
        {"TextField",
         [](const Json& v, bool, Context&) -> Ptr<Node> {
             auto field = ui::TextField::create(text(v, "placeholder"), text(v, "font"), number(v, "fontSize", 24));
             Color4B c;
             if (colour(v, "textColor", c)) {
                 field->setTextColor(c);
             }
             // c may still hold the text colour at this point, but it is used only if this second
             // read succeeds and overwrites it.
             if (colour(v, "placeholderColor", c)) {
                 field->setPlaceHolderColor(c);
             }
             field->setMaxLength(integer(v, "maxLength", 0));
             field->setPasswordEnabled(boolean(v, "password", false));
             field->setTextHorizontalAlignment(hAlign(text(v, "hAlign", "left")));
             // The text goes in after the length limit and the password mode, so both are already
             // set when it arrives.
             field->setString(text(v, "text"));
             return field;
         }},
        {"ListView",
         [](const Json& v, bool, Context&) -> Ptr<Node> {
             auto list = ui::ListView::create();
             // Anything but "horizontal", a missing key included, means vertical.
             list->setDirection(text(v, "direction") == "horizontal" ? ui::ScrollView::Direction::HORIZONTAL
                                                                     : ui::ScrollView::Direction::VERTICAL);
             list->setItemsMargin(number(v, "itemMargin", 0));
             return list;
         }},
        {"PageView",
         [](const Json& v, bool, Context&) -> Ptr<Node> {
             auto pages = ui::PageView::create();
             pages->setCustomScrollThreshold(number(v, "scrollThreshold", 0));
             return pages;
         }},
        {"ScrollView",
         [](const Json& v, bool, Context&) -> Ptr<Node> {
             auto scroll = ui::ScrollView::create();
             const std::string d = text(v, "direction", "vertical");
             scroll->setDirection(d == "horizontal" ? ui::ScrollView::Direction::HORIZONTAL
                                  : d == "both"     ? ui::ScrollView::Direction::BOTH
                                                    : ui::ScrollView::Direction::VERTICAL);
             return scroll;
         }},
        {"LoadingBar",
         [](const Json& v, bool sized, Context&) -> Ptr<Node> {
             auto bar = ui::LoadingBar::create();
             bar->ignoreContentAdaptWithSize(!sized);
             bar->loadTexture(text(v, "image"));
             bar->setPercent(number(v, "percent", 0));
             bar->setDirection(text(v, "direction") == "right" ? ui::LoadingBar::Direction::RIGHT
                                                               : ui::LoadingBar::Direction::LEFT);
             return bar;
         }},
        {"AnimatedSprite",
         [](const Json& v, bool, Context& ctx) -> Ptr<Node> {
             auto anim = AnimatedSprite::create(text(v, "file"));
             if (!anim) {
                 // The one maker that writes its own error, naming the animation file. build()
                 // keeps this text and adds its general message only when a maker returned null
                 // without one.
                 ctx.error = "animation file \"" + text(v, "file") + "\" cannot be loaded";
                 return nullptr;
             }
             if (has(v, "play")) {
                 anim->play(text(v, "play"), boolean(v, "loop", false) ? 1 : -1);
             }
             return anim;
         }},
    };
    return table;
}

// 3. Common properties and the tree ------------------------------------------------------------------------------

void applyCommon(Node& node, const Json& v)
{
    // Runs after the maker and follows two patterns. Name, tag, rotation, opacity, visibility and
    // z-order are written even when the key is absent, so a value a maker set for them would be
    // lost. Anchor, size, position, scale and colour are written only when the file holds a valid
    // value, so the type's own defaults survive.
    node.setName(text(v, "name"));
    node.setTag(integer(v, "tag", Node::kInvalidTag));
    float a = 0, b = 0;
    if (pair(v, "anchor", a, b)) {
        node.setAnchorPoint({a, b});
    }
    if (pair(v, "size", a, b)) {
        // Negative sides are raised to zero: [-5, 20] gives 0 x 20.
        node.setContentSize({std::max(0.0f, a), std::max(0.0f, b)});
    }
    if (pair(v, "position", a, b)) {
        node.setPosition(a, b);
    }
    // A single number scales both axes alike and a pair scales them separately: 2 against [2, 1].
    // Any other value leaves the scale as it was.
    if (has(v, "scale")) {
        if (v["scale"].IsNumber()) {
            node.setScale(v["scale"].GetFloat());
        } else if (pair(v, "scale", a, b)) {
            node.setScale(a, b);
        }
    }
    node.setRotation(number(v, "rotation", 0));
    node.setOpacity(static_cast<std::uint8_t>(std::clamp(integer(v, "opacity", 255), 0, 255)));
    Color4B c;
    // A fourth entry in "color" has no effect here, because only the rgb part is passed on;
    // transparency comes from "opacity".
    if (colour(v, "color", c)) {
        node.setColor(c.rgb());
    }
    node.setVisible(boolean(v, "visible", true));
    node.setLocalZOrder(integer(v, "zOrder", 0));
    // Touch and layout exist only on widgets, so on other nodes these keys are passed over without
    // an error. touchEnabled is set only when the key is there, which keeps each widget type's own
    // default.
    if (auto* widget = dynamic_cast<ui::Widget*>(&node)) {
        if (has(v, "touchEnabled")) {
            widget->setTouchEnabled(boolean(v, "touchEnabled", false));
        }
        if (has(v, "layout") && v["layout"].IsObject()) {
            widget->setLayoutParameter(layoutOf(v["layout"]));
        }
    }
}

// Makes one node and, depth first, everything below it. A null result means ctx.error is set, and
// each level passes it straight up; the nodes made so far are freed as their Ptr holders go out of
// scope.
Ptr<Node> build(const Json& v, int depth, Context& ctx)
{
    // The root has depth 0, so kMaxDepth itself is still allowed. Testing before anything is made
    // also bounds the recursion and with it the stack.
    if (depth > SceneReader::kMaxDepth) {
        ctx.error = "nodes nested too deep";
        return nullptr;
    }
    // Counted on entry, before the value is checked, so the limit covers the whole file however
    // the nodes are spread over its branches.
    if (++ctx.nodes > SceneReader::kMaxNodes) {
        ctx.error = "too many nodes";
        return nullptr;
    }
    if (!v.IsObject()) {
        ctx.error = "a node is not an object";
        return nullptr;
    }
    const std::string type = text(v, "type");
    auto maker = makers().find(type);
    if (maker == makers().end()) {
        ctx.error = "unknown node type \"" + type + "\" (node \"" + text(v, "name") + "\")";
        return nullptr;
    }
    Ptr<Node> node = maker->second(v, has(v, "size"), ctx);
    if (!node) {
        // Covers makers whose create() returned null without an explanation; a more exact message
        // is left in place.
        if (ctx.error.empty()) {
            ctx.error = "node \"" + text(v, "name") + "\" cannot be made";
        }
        return nullptr;
    }
    // Must come before the children: the error below uses the name set here, and a parent reads
    // its child's z-order, also set here, when it attaches it.
    applyCommon(*node, v);
    if (has(v, "children")) {
        if (!v["children"].IsArray()) {
            ctx.error = "\"children\" of \"" + node->getName() + "\" is not a list";
            return nullptr;
        }
        for (const auto& c : v["children"].GetArray()) {
            Ptr<Node> child = build(c, depth + 1, ctx);
            if (!child) {
                return nullptr;
            }
            // A child's own children are placed before it goes into a list or a page, whose layout differs.
            ui::Layout::layoutTree(child.get());
            // The z-order from the file is handed over explicitly, so attaching the child keeps
            // it.
            node->addChild(child, child->getLocalZOrder());
        }
    }
    return node;
}

} // namespace

Ptr<Node> SceneReader::load(const std::string& fileName)
{
    auto content = FileUtils::shared().getStringFromFile(fileName);
    if (!content) {
        QM::QMLog::logError("engine: scene file \"%s\" not found", fileName.c_str());
        return nullptr;
    }
    return loadFromString(*content, fileName);
}

Ptr<Node> SceneReader::loadFromString(const std::string& json, const std::string& source)
{
    rapidjson::Document doc;
    rapidjson::ParseResult parsed;
    // Each level of nodes nests two levels of JSON (the node's object and its children's array): the document may
    // nest as deep as the node tree may, and the node walk below stops at kMaxDepth.
    constexpr unsigned kJsonDepth = 2 * SceneReader::kMaxDepth + 4;
    // Counting the document's object as level 1, a node at depth d opens at level 2d + 2. The
    // extra 4 leaves two levels inside the deepest node, enough for a shadow object with its
    // offset array. It also lets a node one step too deep through the parser, so build() can
    // report it by its own message.
    if (!QM::parseJson(doc, json, &parsed, kJsonDepth) || !doc.IsObject()) {
        QM::QMLog::logError("engine: scene file \"%s\" is not valid JSON or nests too deep (offset %zu)",
                            source.c_str(), parsed.Offset());
        return nullptr;
    }
    if (text(doc, "format") != "velmora-scene" || !has(doc, "root")) {
        QM::QMLog::logError("engine: \"%s\" is not a scene file", source.c_str());
        return nullptr;
    }
    // Atlases load before the tree is built because the Sprite maker looks frames up by name while
    // it runs. Entries that are not strings are skipped.
    if (has(doc, "atlases") && doc["atlases"].IsArray()) {
        for (const auto& atlas : doc["atlases"].GetArray()) {
            if (atlas.IsString()) {
                Director::getInstance()->getSpriteFrameCache()->addSpriteFramesWithFile(atlas.GetString());
            }
        }
    }
    // Made anew for each load, so the node count starts at 0 and no old error remains.
    Context ctx;
    ctx.source = source;
    Ptr<Node> root = build(doc["root"], 0, ctx);
    if (!root) {
        QM::QMLog::logError("engine: scene file \"%s\": %s", source.c_str(), ctx.error.c_str());
        return nullptr;
    }
    // build() lays out a child before attaching it but never the root, so the root's direct
    // children get their places only here, once the whole tree stands.
    ui::Layout::layoutTree(root.get());
    return root;
}

} // namespace engine
