#include "room/ui/VoteDialogLayer.h"

#include "common/util/QMConverCode.h"
#include "base/QMLog.h"
#include "common/ui/QMUiSound.h"
#include "engine/Director.h"
#include "engine/EventListener.h"
#include "engine/LayerColor.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <string>

namespace QM {

namespace {
constexpr const char* kTickKey = "vote_countdown";
constexpr const char* kRowTemplate = "PanelCell";
} // namespace

VoteDialogLayer::VoteDialogLayer(int seconds, const char* hint, bool confirmAtEnd)
    : seconds_(seconds), hint_(hint), confirmAtEnd_(confirmAtEnd)
{}

bool VoteDialogLayer::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    // 1. The shade takes every touch, so nothing behind the dialog can be tapped.
    auto shade = engine::LayerColor::create({0, 0, 0, kShadeOpacity});
    auto swallow = engine::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    swallow->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    shade->addEventListener(swallow);
    addChild(shade);

    // 2. The dialog, centred.
    if (CsbNode(kSceneFile) == nullptr) {
        return false;
    }
    engine::Node* chat = getChild("Panel_Chat");
    engine::Node* rowTemplate = getChild(kRowTemplate);
    des_ = getChild<engine::ui::Text>("Text_Des");
    time_ = getChild<engine::ui::Text>("Text_Time");
    auto* hint = getChild<engine::ui::Text>("Text_5");
    yes_ = getChild<engine::ui::Button>("Button_Yes");
    no_ = getChild<engine::ui::Button>("Button_No");
    if (chat == nullptr || rowTemplate == nullptr || rowTemplate->getParent() == nullptr || des_ == nullptr ||
        time_ == nullptr || hint == nullptr || yes_ == nullptr || no_ == nullptr) {
        QMLog::logError("vote dialog: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    const engine::Size screen = getLayerSize();
    chat->setPosition(screen.width / 2, screen.height / 2);

    // 3. One row per seat, cloned from the template.
    rowParent_ = rowTemplate->getParent();
    const engine::Vec2 origin = rowTemplate->getPosition();
    const float height = rowTemplate->getContentSize().height;
    for (int i = 0; i < kRows; ++i) {
        const std::string name = kRowTemplate + std::to_string(i);
        if (rowParent_->getChildByName(name) != nullptr) {
            continue;
        }
        engine::Ptr<engine::Node> row = rowTemplate->clone();
        row->setName(name);
        row->setVisible(true);
        row->setPosition(origin.x, origin.y + static_cast<float>(i) * height);
        rowParent_->addChild(row);
    }

    // 4. The buttons. They are the dialog's children, so raw `this` is safe in their callbacks.
    yes_->addClickEventListener([this](engine::ui::Widget*) {
        QMUiSound::play(QMUiSound::kButton);
        run(confirm_);
    });
    no_->addClickEventListener([this](engine::ui::Widget*) {
        QMUiSound::play(QMUiSound::kButton);
        run(cancel_);
    });

    // 5-6. The countdown.
    countdown_ = seconds_;
    time_->setString(std::to_string(countdown_));
    hint->setString(hint_);
    return true;
}

void VoteDialogLayer::onEnter()
{
    QMLayer::onEnter();
    // The countdown starts when the dialog is shown (a dialog never shown holds no timer: a scheduled callback keeps
    // its node alive), once.
    if (!countdownStarted_) {
        countdownStarted_ = true;
        schedule([this](float) { tick(); }, kTickSeconds, kTickKey);
    }
}

void VoteDialogLayer::onExit()
{
    // Out of the scene, the vote is over for this dialog: no callable may run from it any more.
    unschedule(kTickKey);
    QMLayer::onExit();
}

bool VoteDialogLayer::isCountingDown() const
{
    return isScheduled(kTickKey);
}

void VoteDialogLayer::tick()
{
    if (countdown_ < 1) {
        unschedule(kTickKey);
        run(confirmAtEnd_ ? confirm_ : cancel_);
        return;
    }
    --countdown_;
    time_->setString(std::to_string(countdown_));
}

void VoteDialogLayer::run(const std::function<void()>& callable)
{
    if (!callable) {
        return;
    }
    // The callable may remove this dialog (and with it the callable): a copy runs, with the dialog kept alive.
    engine::Ptr<engine::Node> keep = shared_from_this();
    std::function<void()> copy = callable;
    copy();
}

void VoteDialogLayer::setDes(const std::string& text)
{
    des_->setString(QMConverCode::GB2312ToUtf8(text));
}

void VoteDialogLayer::IsSelf(bool self)
{
    yes_->setVisible(!self);
    no_->setVisible(!self);
}

engine::ui::Text* VoteDialogLayer::rowText(int row, const char* name) const
{
    if (row < 0 || row >= kRows) {
        return nullptr;
    }
    engine::Node* cell = rowParent_->getChildByName(kRowTemplate + std::to_string(row));
    return cell == nullptr ? nullptr : cell->findChildByName<engine::ui::Text>(name);
}

void VoteDialogLayer::updateOne(DisRoomData& data)
{
    engine::ui::Text* name = rowText(data.row, "Text_Name");
    engine::ui::Text* agreed = rowText(data.row, "Text_IsAgree");
    if (name == nullptr || agreed == nullptr) {
        return;
    }
    name->setString(QMConverCode::GB2312ToUtf8(data.name));
    agreed->setString(data.agreed ? kAgreedText : kWaitingText);
}

} // namespace QM
