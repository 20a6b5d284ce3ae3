/*
 * Puts a waiting overlay on a parent node, or updates the one already there. createLoading
 * searches by tag first and makes, builds and adds an overlay only when the tag is free, so
 * repeated calls end in setText on the same object. build has to run before setText, since it
 * creates the label that setText writes to.
 */
#include "common/ui/LoadingLayer.h"

#include "base/QMLog.h"
#include "common/ui/QMUiColors.h"
#include "engine/FileUtils.h"

namespace QM {

LoadingLayer* LoadingLayer::createLoading(engine::Node* parent, const std::string& text, float fontSize,
                                          const std::string& picture)
{
    if (parent == nullptr) {
        return nullptr;
    }
    if (engine::Node* existing = parent->getChildByTag(kTag)) {
        auto* overlay = dynamic_cast<LoadingLayer*>(existing);
        if (overlay == nullptr) {
            QMLog::logError("LoadingLayer: the parent's child with tag %d is not an overlay", kTag);
            return nullptr;
        }
        // An overlay that is already up changes only its text; fontSize and picture are ignored
        // for it.
        overlay->setText(text);
        return overlay;
    }
    auto overlay = engine::makeInit<LoadingLayer>();
    if (!overlay || !overlay->build(fontSize, picture)) {
        return nullptr;
    }
    overlay->setPosition(0, 0);
    parent->addChild(overlay, kZOrder, kTag);
    overlay->setText(text);
    return overlay.get();
}

void LoadingLayer::removeLoading(engine::Node* parent)
{
    if (parent != nullptr) {
        parent->removeChildByTag(kTag);
    }
}

bool LoadingLayer::build(float fontSize, const std::string& picture)
{
    // Every touch that begins in the window stops here.
    auto blocker = engine::EventListenerTouchOneByOne::create();
    blocker->setSwallowTouches(true);
    blocker->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    addEventListener(blocker);

    const engine::Size size = getLayerSize();
    spinner_ = engine::Sprite::create();
    // The order matters: setTexture runs only for a named file that exists, and the shade follows
    // only if the texture was really set.
    if (!picture.empty() && engine::FileUtils::shared().isFileExist(picture) && spinner_->setTexture(picture)) {
        quicklyShade(kShadeOpacity);
    }
    const float spinnerHeight = spinner_->getContentSize().height;
    // The height is read after the texture is set. In a layer 640 high, a spinner 100 high is
    // centred at 370, its lower edge is at 320 and the text's top is at 290.
    spinner_->setPosition(size.width / 2, size.height / 2 + spinnerHeight / 2);
    spinner_->runAction(engine::RepeatForever::create(engine::RotateBy::create(kTurnSeconds, kTurnDegrees)));
    addChild(spinner_, 2);

    label_ = engine::Label::createWithSystemFont("", "", fontSize > 0 ? fontSize : 22.0f);
    label_->setTextColor(engine::Color4B(colorGold, 255));
    // Anchored at its top centre, the label grows downwards when the text takes more lines, away
    // from the spinner.
    label_->setAnchorPoint({0.5f, 1.0f});
    // The spinner's lower edge is at the centre; the text's top is 30 points below it.
    label_->setPosition(size.width / 2, size.height / 2 - kTextGap);
    addChild(label_, 2);
    return true;
}

void LoadingLayer::setText(const std::string& text)
{
    label_->setString(text);
}

} // namespace QM
