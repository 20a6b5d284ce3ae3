/*
 * A base layer for screens: it loads a scene file, fits it to the visible area and finds nodes by
 * name, with shading, key input and resource release beside that. init stores the visible size
 * that CsbNode passes to adaptToScreen, so it must run before CsbNode, and getChild can find the
 * file's nodes only afterwards. startShade and quicklyShade share one shade layer and one task
 * name, so each acts on the other's shade. getOneArmatureByName records the files it loads for
 * deleteArmature to unload together.
 */
#include "common/ui/QMLayer.h"

#include <algorithm>

#include "base/QMLog.h"
#include "engine/AnimatedSprite.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/SceneReader.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/ui/Layout.h"

namespace QM {

using engine::Node;
using engine::Ptr;
using engine::Size;

Ptr<QMLayer> QMLayer::create()
{
    return engine::makeInit<QMLayer>();
}

bool QMLayer::init()
{
    if (!engine::Layer::init()) {
        return false;
    }
    size_ = engine::Director::getInstance()->getVisibleSize();
    setContentSize(size_);
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

void QMLayer::adaptToScreen(Node* root, const Size& window)
{
    if (root == nullptr) {
        return;
    }
    Node* parent = root->getName() == "Panel_Parent" ? root : root->findChildByName("Panel_Parent");
    if (parent == nullptr || window.width <= 0 || window.height <= 0) {
        return;
    }
    auto find = [root](const char* name) { return root->getName() == name ? root : root->findChildByName(name); };
    // This must be read before the parent is resized below. A second run on the same tree and
    // window would find the window size here, get factors of 1 and set the panels back to scale 1.
    const Size designed = parent->getContentSize();
    const float sx = designed.width / window.width;
    const float sy = designed.height / window.height;
    // Nodes are scaled by the inverse of their factor, so the larger factor gives the smaller
    // scale, which fits both directions. A 1280 by 720 design in a 1600 by 720 window has sx 0.8,
    // sy 1 and s 1: Panel_Up grows to 1.25 while Panel_Center stays at 1.
    const float s = std::max(sx, sy);
    auto scale = [](Node* node, float factor) {
        if (node != nullptr && factor > 0) {
            node->setScale(1.0f / factor);
        }
    };
    scale(find("Panel_Scale"), s);
    scale(find("Panel_Right_Up"), s);
    scale(find("Panel_Center"), s);
    scale(find("Panel_Up"), sx);
    scale(find("Panel_Down"), sx);
    scale(find("Panel_Left"), sy);
    scale(find("Panel_Right"), sy);
    if (Node* bg = find("Image_Bg")) {
        if (auto* widget = dynamic_cast<engine::ui::Widget*>(bg)) {
            // A widget that follows its content's own size would not keep the window size set
            // next.
            widget->ignoreContentAdaptWithSize(false);
        }
        bg->setContentSize(window);
    }
    parent->setContentSize(window);
    engine::ui::Layout::layoutTree(parent);
    parent->setAnchorPoint({0, 0});
    parent->setPosition(0, 0);
}

Node* QMLayer::CsbNode(const std::string& fileName)
{
    Ptr<Node> root = engine::SceneReader::load(fileName);
    if (!root) {
        return nullptr;
    }
    // From here the layer owns the root, so the raw pointer returned stays valid while the root
    // remains its child.
    addChild(root);
    adaptToScreen(root.get(), size_);
    return root.get();
}

Node* QMLayer::getChild(const std::string& name)
{
    auto it = childCache_.find(name);
    if (it != childCache_.end()) {
        Ptr<Node> cached = it->second.lock();
        // A cached node counts only while it is alive, still has this name and is still below this
        // layer; otherwise the entry is dropped and the tree is searched again.
        if (cached && cached->getName() == name && cached->isDescendantOf(this)) {
            return cached.get();
        }
        childCache_.erase(it);
    }
    Node* found = findChildByName(name);
    // A miss is not cached, so a node added later under this name can still be found.
    if (found != nullptr) {
        childCache_[name] = found->weak_from_this();
    }
    return found;
}

QMTouchInfo* QMLayer::getTouchInfo(std::int32_t tag, std::int32_t state, void* data)
{
    auto info = std::make_unique<QMTouchInfo>();
    info->tag = tag;
    info->state = state;
    info->data = data;
    // Each record has its own allocation, so pointers handed out earlier stay valid when the
    // container grows. The layer owns the records; callers must not delete them.
    touchInfos_.push_back(std::move(info));
    return touchInfos_.back().get();
}

void QMLayer::enableKeyboard()
{
    if (keyboard_) {
        return;
    }
    keyboard_ = engine::EventListenerKeyboard::create();
    // The listener belongs to this layer and goes with it.
    keyboard_->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        // A key handler may remove this layer from its parent; the extra reference keeps it alive
        // until the handler returns.
        Ptr<Node> keep = shared_from_this();
        onKeyReleased(key, event);
    };
    addEventListener(keyboard_);
}

void QMLayer::onKeyReleased(engine::KeyCode /*key*/, engine::Event* /*event*/) {}

void QMLayer::setBackGroundImage(const std::string& fileName)
{
    auto background = engine::Sprite::create(fileName);
    if (!background) {
        QMLog::logWarning("QMLayer: background picture \"%s\" not found", fileName.c_str());
        return;
    }
    const Size visible = engine::Director::getInstance()->getVisibleSize();
    const Size picture = background->getContentSize();
    background->setPosition(visible.width / 2, visible.height / 2);
    if (picture.width > 0 && picture.height > 0) {
        // Width and height are stretched separately, without keeping proportions: a 1000 by 500
        // picture in a 1500 by 1000 area is scaled by 1.5 and 2.
        background->setScale(visible.width / picture.width, visible.height / picture.height);
    }
    addChild(background, -1, "BackGround");
}

void QMLayer::releaseUnusedRes()
{
    if (releasePending_) {
        return;
    }
    // Requests made before the task runs are folded into that one run.
    releasePending_ = true;
    scheduleOnce(
        [this](float) {
            releasePending_ = false;
            engine::Director* director = engine::Director::getInstance();
            // The order goes from holder to held: animations refer to sprite frames and frames to
            // textures, so each release can leave more unused for the next.
            director->getAnimationCache()->removeAll();
            director->getSpriteFrameCache()->removeUnusedSpriteFrames();
            director->getTextureCache()->removeUnusedTextures();
        },
        0.0f, "QMLayer.releaseUnusedRes");
}

engine::LayerColor* QMLayer::getShadeLayer() const
{
    Ptr<engine::LayerColor> shade = shade_.lock();
    // A shade that is alive but no longer a child of this layer counts as none, so the callers
    // make a new one.
    return shade && shade->getParent() == this ? shade.get() : nullptr;
}

void QMLayer::quicklyShade(std::uint8_t opacity)
{
    engine::LayerColor* shade = getShadeLayer();
    if (shade == nullptr) {
        auto layer = engine::LayerColor::create({0, 0, 0, 0});
        addChild(layer, kShadeZOrder);
        shade_ = layer;
        shade = layer.get();
    }
    // A fade begun by startShade would otherwise overwrite this opacity on its next step.
    unschedule("QMLayer.shade");
    shade->setOpacity(opacity);
}

void QMLayer::startShade(std::uint8_t opacity)
{
    // An existing shade is left as it is, even if its opacity differs from the one asked for.
    if (getShadeLayer() != nullptr) {
        return;
    }
    auto layer = engine::LayerColor::create({0, 0, 0, 0});
    addChild(layer, kShadeZOrder);
    shade_ = layer;
    shadeTarget_ = opacity;
    schedule(
        [this](float) {
            engine::LayerColor* shade = getShadeLayer();
            if (shade == nullptr) {
                unschedule("QMLayer.shade");
                return;
            }
            // The sum is an int, so it is capped before the cast and cannot wrap past 255. With a
            // target of 200, 66 steps reach 198 and the 67th stops at 200.
            const int next = std::min<int>(shadeTarget_, shade->getOpacity() + 3);
            shade->setOpacity(static_cast<std::uint8_t>(next));
            if (next >= shadeTarget_) {
                unschedule("QMLayer.shade");
            }
        },
        0.0f, "QMLayer.shade");
}

float QMLayer::getRealScaleX(float width) const
{
    // A width of 1280 in a visible width of 1600 gives 1.25; zero or a negative width gives 1
    // instead of a division.
    return width > 0 ? engine::Director::getInstance()->getVisibleSize().width / width : 1.0f;
}

float QMLayer::getRealScaleY(float height) const
{
    return height > 0 ? engine::Director::getInstance()->getVisibleSize().height / height : 1.0f;
}

Ptr<engine::AnimatedSprite> QMLayer::getOneArmatureByName(const std::string& name)
{
    const std::string file = basePath_ + "/" + name + ".ExportJson";
    auto armature = engine::AnimatedSprite::create(file);
    if (armature) {
        armatureFiles_.insert(file);
        armature->setName(name);
    }
    return armature;
}

Ptr<engine::Animate> QMLayer::getAnimation(float delay, unsigned loops, bool restoreFirstFrame,
                                           const std::vector<std::string>& names)
{
    std::vector<std::string> files;
    for (const auto& name : names) {
        // The name "end" closes the list early: "a", "end", "b" loads only "a". Without it the
        // whole list is used.
        if (name == "end") {
            break;
        }
        files.push_back(basePath_ + "/" + name);
    }
    auto animation = engine::Animation::createWithNames(files, delay, loops);
    animation->setRestoreOriginalFrame(restoreFirstFrame);
    return engine::Animate::create(animation);
}

void QMLayer::deleteArmature()
{
    for (const auto& file : armatureFiles_) {
        engine::AnimatedSprite::unloadFile(file);
    }
    // Forgetting the files makes a second call do nothing until another armature has been loaded.
    armatureFiles_.clear();
}

} // namespace QM
