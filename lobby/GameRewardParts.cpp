/*
 * Four small effects without state of their own, each acting on the node it is given. A missing
 * child, picture, particle file or running scene skips just that effect.
 */
#include "lobby/GameRewardParts.h"

#include "engine/ActionEase.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/ParticleSystem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"

namespace QM {

void startRewardMotion(engine::Node* dialog, const std::string& basePath)
{
    if (auto* chest = dialog->findChildByName("Sprite_Action")) {
        auto animation =
            engine::Animation::createWithNames({basePath + "/1.png", basePath + "/2.png", basePath + "/3.png"}, 0.1f);
        if (animation && !animation->getFrames().empty()) {
            chest->runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
        }
    }
    if (auto* coins = dialog->findChildByName("Panel_Coin_Scale")) {
        // Start values come before the actions, so the panel is not seen at full size for a
        // moment.
        coins->setOpacity(0);
        coins->setScale(0.6f);
        coins->runAction(engine::EaseOut::create(
            engine::Spawn::create({engine::FadeIn::create(0.2f), engine::ScaleTo::create(0.2f, 1.0f)}), 2.0f));
    }
}

void setClaimOpen(engine::ui::Button* button, bool open)
{
    if (button != nullptr) {
        button->setEnabled(open);
        button->setBright(open);
    }
}

void playRewardBurst(engine::Node* dialog, const char* particleFile)
{
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return;
    }
    if (auto burst = engine::ParticleSystem::create(particleFile)) {
        // The burst hangs on the scene, not on the dialog, and the position is taken over
        // unconverted, which assumes that the dialog's parent shares the scene's origin.
        burst->setPosition(dialog->getPosition());
        scene->addChild(burst, 100000001);
    }
}

} // namespace QM
