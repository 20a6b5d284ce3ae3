/*
 * Puts the dissolve vote on screen without keeping a pointer to it: each update looks the dialog
 * up again by node name in the current scene. createVoteDialog() therefore has to come first,
 * because the setters silently do nothing when no dialog is found. Texts, callables and row data
 * are handed on to the dialog.
 */
#include "room/ui/QMDissolveVoteUI.h"

#include "common/ui/GamePromptLayer.h"
#include "base/QMLog.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Transition.h"
#include "room/ui/DisRoomLayer.h"

namespace QM {

QMDissolveVoteUI& QMDissolveVoteUI::shared()
{
    static QMDissolveVoteUI instance;
    return instance;
}

engine::Scene* QMDissolveVoteUI::scene()
{
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    // Mid-transition the director's running scene is the transition itself, so a dialog added
    // there would not be in the scene that stays.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(running)) {
        return transition->getInScene().get();
    }
    return running;
}

DisRoomLayer* QMDissolveVoteUI::voteDialog()
{
    engine::Scene* s = scene();
    return s == nullptr ? nullptr : s->getChildByName<DisRoomLayer>(DisRoomLayer::kNodeName);
}

void QMDissolveVoteUI::showConfirmPrompt(const std::string& text, Callable onConfirm)
{
    auto prompt = GamePromptLayer::create();
    if (!prompt) {
        QMLog::logError("dissolve vote: the prompt cannot be made");
        return;
    }
    prompt->setPromptCanSelect();
    prompt->setCallBack(std::move(onConfirm));
    prompt->showPrompt(text);
}

bool QMDissolveVoteUI::createVoteDialog()
{
    engine::Scene* s = scene();
    if (s == nullptr) {
        QMLog::logWarning("dissolve vote: no running scene to show the vote in");
        return false;
    }
    auto dialog = DisRoomLayer::create();
    if (!dialog) {
        QMLog::logError("dissolve vote: the vote dialog cannot be made");
        return false;
    }
    // voteDialog() searches by this name; without it the later setters and the close would miss
    // the dialog.
    dialog->setName(DisRoomLayer::kNodeName);
    s->addChild(dialog);
    return true;
}

void QMDissolveVoteUI::setVoteText(const std::string& text)
{
    if (DisRoomLayer* dialog = voteDialog()) {
        dialog->setDes(text);
    }
}

void QMDissolveVoteUI::setVoteSelf(bool self)
{
    if (DisRoomLayer* dialog = voteDialog()) {
        dialog->IsSelf(self);
    }
}

void QMDissolveVoteUI::setVoteCallbacks(Callable onConfirm, Callable onCancel)
{
    if (DisRoomLayer* dialog = voteDialog()) {
        dialog->setCallBack(std::move(onConfirm));
        dialog->setCancelCallBack(std::move(onCancel));
    }
}

void QMDissolveVoteUI::updateVoteRow(const DisRoomData& row)
{
    if (DisRoomLayer* dialog = voteDialog()) {
        // updateOne() takes a non-const reference, so a copy keeps the caller's row untouched.
        DisRoomData copy = row;
        dialog->updateOne(copy);
    }
}

void QMDissolveVoteUI::closeVoteDialog()
{
    if (DisRoomLayer* dialog = voteDialog()) {
        // Leaving the scene triggers onExit(), which stops the countdown, so closing runs neither
        // callable.
        dialog->removeFromParent();
    }
}

} // namespace QM
