/*
 * Builds a demonstration screen from a scene file and connects its widgets to handlers that mostly
 * answer by writing one line into the status text. init() finds the widgets, has the list and the
 * pages filled by cloning hidden-or-not template nodes, and binds the buttons through bindPress().
 * Page turns come back through showPage(), which keeps the indicator dots in step, and finished
 * text input comes back through editBoxReturn(). The other methods rely on the pointers init()
 * sets, so they need it to have succeeded.
 */
#include "host/gallery/GalleryLayer.h"

#include <cstdio>

#include "common/ui/GamePromptLayer.h"
#include "common/ui/LoadingLayer.h"
#include "common/ui/QMUiColors.h"
#include "common/ui/QMUiSound.h"
#include "common/ui/UserHead.h"
#include "engine/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextField.h"

namespace gallery {

using engine::ui::Widget;

namespace {

// Pressed: grey; released or cancelled: white; the action on release, with the click sound.
void bindPress(engine::ui::Widget* widget, std::function<void()> action)
{
    // A null widget is skipped, which lets init() pass on lookups without checking each button.
    if (widget == nullptr) {
        return;
    }
    widget->addTouchEventListener([action = std::move(action)](Widget* sender, Widget::TouchEventType type) {
        switch (type) {
        case Widget::TouchEventType::BEGAN:
            sender->setColor(QM::colorPressed);
            break;
        case Widget::TouchEventType::CANCELED:
            sender->setColor(QM::colorReleased);
            break;
        case Widget::TouchEventType::ENDED:
            // The colour is restored and the sound started before the action, so neither depends
            // on what the action does to the screen.
            sender->setColor(QM::colorReleased);
            QM::QMUiSound::play(QM::QMUiSound::kButton);
            action();
            break;
        case Widget::TouchEventType::MOVED:
            break;
        }
    });
}

} // namespace

engine::Ptr<GalleryLayer> GalleryLayer::create()
{
    return engine::makeInit<GalleryLayer>();
}

// Fails only when the base layer, the scene or one of four widgets is missing: the status text,
// the page view and the two text fields. For other widgets that are absent, the part that uses
// them is left out. status_ and pages_ must be set before buildList() and buildPages(), which use
// them or bind handlers that do.
bool GalleryLayer::init()
{
    if (!QMLayer::init() || CsbNode(kSceneFile) == nullptr) {
        return false;
    }
    status_ = getChild<engine::ui::Text>("Text_Status");
    pages_ = getChild<engine::ui::PageView>("PageView_Demo");
    auto* accountField = getChild<engine::ui::TextField>("TextField_Account");
    auto* secretField = getChild<engine::ui::TextField>("TextField_Secret");
    if (status_ == nullptr || pages_ == nullptr || accountField == nullptr || secretField == nullptr) {
        return false;
    }
    enableKeyboard();
    buildList();
    buildPages();

    // The scene file's text fields give way to edit boxes of the same look.
    account_ = QM::QMEditBox::createEditBox(accountField, this);
    account_->setPasswordEnabled(false);
    accountField->setVisible(false);
    secret_ = QM::QMEditBox::createEditBox(secretField, this);
    secret_->setPasswordEnabled(true);
    secretField->setVisible(false);

    if (auto* box = getChild<engine::ui::CheckBox>("CheckBox_Secret")) {
        // Ticking the box changes the status text and nothing else; no password is stored.
        box->addEventListener([this](engine::ui::CheckBox*, engine::ui::CheckBox::EventType type) {
            setStatus(type == engine::ui::CheckBox::EventType::SELECTED ? "记住密码：是" : "记住密码：否");
        });
    }
    if (engine::Node* holder = getChild("Panel_Head")) {
        if (auto head = QM::UserHead::create("platform/head/user_head_frame.png")) {
            head->setUserHead("platform/head/women_head.png");
            // Half the holder's size is its centre in its own coordinates: a 100 by 80 panel puts
            // the head at (50, 40).
            head->setPosition(holder->getContentSize().width / 2, holder->getContentSize().height / 2);
            head->setClickCallback([this](engine::Node*, const engine::Vec2&) { setStatus("点击了头像"); });
            holder->addChild(head);
        }
    }
    bindPress(getChild<Widget>("Button_Prompt"), [this] { showPrompt(); });
    bindPress(getChild<Widget>("Button_Select"), [this] { showQuestion(); });
    bindPress(getChild<Widget>("Button_Loading"), [this] { showLoading(kLoadingSeconds); });
    return true;
}

void GalleryLayer::buildList()
{
    auto* list = getChild<engine::ui::ListView>("ListView_Items");
    engine::Node* row = getChild("Panel_Row");
    if (list == nullptr || row == nullptr) {
        return;
    }
    static const char* const kRooms[] = {"初级场", "中级场", "高级场", "私人房", "定时赛", "满人赛",
                                         "排行榜", "战绩",   "公告",   "商城",   "银行",   "设置"};
    // The bound is the length of kRooms, so the two must change together.
    for (int i = 0; i < 12; ++i) {
        // The cast is unchecked, so Panel_Row has to be a Widget in the scene file. Each copy is
        // made visible whatever the template's own state.
        auto copy = std::static_pointer_cast<Widget>(row->clone());
        copy->setVisible(true);
        if (auto* text = copy->findChildByName<engine::ui::Text>("Text_Row")) {
            char line[64];
            // The number is padded to two digits: i = 0 gives "01  初级场", i = 11 gives "12  设置".
            std::snprintf(line, sizeof line, "%02d  %s", i + 1, kRooms[i]);
            text->setString(line);
        }
        // The handler runs long after this loop, so it captures its own copy of the name.
        const std::string name = kRooms[i];
        bindPress(copy.get(), [this, name] { setStatus("点击了列表：" + name); });
        list->pushBackCustomItem(copy);
    }
}

// Without the Panel_Page template this returns early, leaving no added pages, no dots and no page
// listener.
void GalleryLayer::buildPages()
{
    engine::Node* page = getChild("Panel_Page");
    if (page == nullptr) {
        return;
    }
    struct Content
    {
        const char* title;
        const char* body;
    };
    static const Content kPages[] = {
        {"碰胡", "八十张字牌：一到十与壹到拾，各四张。吃、碰、扫、跑、提，胡牌为赢。"},
        {"房间", "普通房间随到随玩；私人房间按局数开设，凭六位房间号加入。"},
        {"比赛", "满人赛报满即开；定时赛到点开始，开赛前一分钟提醒。"},
    };
    for (const auto& content : kPages) {
        auto copy = page->clone();
        copy->setVisible(true);
        if (auto* title = copy->findChildByName<engine::ui::Text>("Text_PageTitle")) {
            title->setString(content.title);
        }
        if (auto* body = copy->findChildByName<engine::ui::Text>("Text_PageBody")) {
            body->setString(content.body);
        }
        pages_->addPage(copy);
    }
    engine::Node* row = getChild("Node_Indicators");
    // Taken from the view after the additions, so pages it already held get a dot too. The signed
    // type lets i - n / 2 below go negative.
    const long n = static_cast<long>(pages_->getPages().size());
    for (long i = 0; i < n && row != nullptr; ++i) {
        auto dot = engine::Sprite::create("platform/platformUi/res/page_Prompt_Nomal.png");
        if (!dot) {
            break;
        }
        // Dots stand 30 units apart around the row's origin: three pages give n / 2 = 1 and
        // positions -30, 0 and 30. The division drops the remainder, so an even count sits half a
        // step to the left.
        dot->setPosition(static_cast<float>(i - n / 2) * 30.0f, 0);
        row->addChild(dot);
        indicators_.push_back(dot);
    }
    pages_->addEventListener(
        [this](engine::ui::PageView* view, engine::ui::PageView::EventType) { showPage(view->getCurrentPageIndex()); });
    showPage(0);
}

// Repaints every dot, so the previously lit one needs no tracking. With no dots the loop does
// nothing and the status is still written.
void GalleryLayer::showPage(long index)
{
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        indicators_[i]->setTexture(static_cast<long>(i) == index ? "platform/platformUi/res/page_Prompt_Press.png"
                                                                 : "platform/platformUi/res/page_Prompt_Nomal.png");
    }
    // Page 0 writes no status, so the call that ends buildPages() leaves the scene's text in
    // place. Index 1 is reported as page 2.
    if (index > 0) {
        setStatus("翻到第 " + std::to_string(index + 1) + " 页");
    }
}

void GalleryLayer::setStatus(const std::string& text)
{
    status_->setString(text);
}

void GalleryLayer::showPrompt()
{
    if (auto prompt = QM::GamePromptLayer::create()) {
        prompt->showPrompt("欢迎来到 Velmora！\n这是提示框，点击确定关闭。");
        prompt->setCallBack([this] { setStatus("提示框：确定"); });
    }
}

void GalleryLayer::showQuestion()
{
    if (auto prompt = QM::GamePromptLayer::create()) {
        prompt->showPrompt("定时赛马上开始，是否进入？");
        prompt->setPromptCanSelect();
        prompt->setCallBack([this] { setStatus("选择框：确定"); });
        prompt->setCancelCallBack([this] { setStatus("选择框：取消"); });
    }
}

void GalleryLayer::showLoading(float seconds)
{
    // The overlay goes on the parent when there is one, and on this layer when it has not been
    // added anywhere yet.
    engine::Node* parent = getParent() != nullptr ? getParent() : this;
    QM::LoadingLayer::createLoading(parent, "正在加载，请稍后...", 22, "platform/loading.png");
    if (seconds > 0) {
        // The overlay is found by its tag again when the time is up; it may have gone already.
        engine::WeakPtr<engine::Node> weakParent = parent->weak_from_this();
        // The weak pointer keeps the pending call from holding the parent alive; if the parent has
        // gone by then, nothing is removed.
        scheduleOnce(
            [weakParent](float) {
                if (auto p = weakParent.lock()) {
                    QM::LoadingLayer::removeLoading(p.get());
                }
            },
            seconds, "gallery.loading");
    }
}

void GalleryLayer::fillSampleInput()
{
    account_->setString("player01");
    secret_->setString("velmora8");
}

void GalleryLayer::editBoxReturn(engine::ui::EditBox* box)
{
    // The password is masked before it reaches the status text, with one star per byte: "velmora8"
    // shows as eight. Input from any other box appears as typed.
    const std::string shown = box == secret_.get() ? std::string(box->getText().size(), '*') : box->getText();
    setStatus("输入：" + shown);
}

void GalleryLayer::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/)
{
    // Only the release of the back key ends the director; other keys are ignored.
    if (key == engine::KeyCode::Back) {
        engine::Director::getInstance()->end();
    }
}

} // namespace gallery
