/*
 * Takes a room number from an on-screen keypad and hands it to join_ when the last digit is in.
 * The digit labels are the only store: a label's tag holds its digit, or -1 while it is empty.
 * press fills them from the left and empties them from the right, so the filled labels stay
 * together, and shown reads the tags back as text.
 */
#include "lobby/GameJoinRoomLayer.h"

#include "base/QMLog.h"
#include "common/ui/QMUiSound.h"
#include "engine/ui/TextAtlas.h"
#include "lobby/LobbyWidgets.h"

#include <cstdlib>

namespace QM {

engine::Ptr<GameJoinRoomLayer> GameJoinRoomLayer::create()
{
    return engine::makeInit<GameJoinRoomLayer>();
}

engine::Node* GameJoinRoomLayer::label(int index) const
{
    return findChildByName("AtlasLabel_" + std::to_string(index));
}

bool GameJoinRoomLayer::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    addChild(makeShade(100));
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameJoinRoomLayer: %s cannot be loaded", kSceneFile);
        return false;
    }
    for (int i = 1; i <= kDigits; ++i) {
        auto* atlas = dynamic_cast<engine::ui::TextAtlas*>(label(i));
        if (atlas == nullptr) {
            QMLog::logError("GameJoinRoomLayer: %s lacks \"AtlasLabel_%d\"", kSceneFile, i);
            return false;
        }
        atlas->setTag(-1);
        atlas->setString("-1");
        atlas->setVisible(false);
    }
    const char* keys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x", "c"};
    // Each key widget is named after its key, so one handler serves them all by passing the
    // widget's name to press.
    for (const char* key : keys) {
        auto* button = getChild<engine::ui::Widget>(key);
        if (button == nullptr) {
            QMLog::logError("GameJoinRoomLayer: %s lacks the key \"%s\"", kSceneFile, key);
            return false;
        }
        addPressFeedback(button, [this](engine::ui::Widget* w) {
            QMUiSound::play(QMUiSound::kButton);
            press(w->getName());
        });
    }
    auto* back = getChild<engine::ui::Widget>("Button_return");
    if (back == nullptr) {
        QMLog::logError("GameJoinRoomLayer: %s lacks \"Button_return\"", kSceneFile);
        return false;
    }
    addPressFeedback(back, [this](engine::ui::Widget*) { closeJoinRoomLayer(); });
    return true;
}

void GameJoinRoomLayer::press(const std::string& key)
{
    // Keeps tag, text and visibility in step; -1 empties and hides the label. The cast is
    // unchecked because init refused any scene whose labels are not TextAtlas.
    auto set = [](engine::Node* node, int digit) {
        auto* atlas = static_cast<engine::ui::TextAtlas*>(node);
        atlas->setTag(digit);
        atlas->setString(std::to_string(digit));
        atlas->setVisible(digit >= 0);
    };
    if (key == "c") {
        for (int i = 1; i <= kDigits; ++i) {
            set(label(i), -1);
        }
        return;
    }
    if (key == "x") {
        for (int i = kDigits; i >= 1; --i) {
            if (label(i)->getTag() != -1) {
                set(label(i), -1);
                return;
            }
        }
        return;
    }
    if (key.size() != 1 || key[0] < '0' || key[0] > '9') {
        return;
    }
    // Takes the first empty label. When none is left the digit is dropped, so join_ is not called
    // again until a digit has been removed and typed anew.
    for (int i = 1; i <= kDigits; ++i) {
        if (label(i)->getTag() == -1) {
            set(label(i), key[0] - '0');
            if (i == kDigits && join_) {
                // atoi drops leading zeros, so a shown text of 012 would arrive as the number 12.
                join_(std::atoi(shown().c_str()));
            }
            return;
        }
    }
}

std::string GameJoinRoomLayer::shown() const
{
    std::string digits;
    for (int i = 1; i <= kDigits; ++i) {
        const int tag = label(i)->getTag();
        if (tag >= 0) {
            digits += static_cast<char>('0' + tag);
        }
    }
    return digits;
}

void GameJoinRoomLayer::showJoinRoomLayer(engine::Node* parent, int zOrder, int tag)
{
    if (parent == nullptr || getParent() != nullptr) {
        return;
    }
    // A tag of 0 counts as none given, and the layer is then added without one.
    if (tag != 0) {
        parent->addChild(shared_from_this(), zOrder, tag);
    } else {
        parent->addChild(shared_from_this(), zOrder);
    }
}

void GameJoinRoomLayer::closeJoinRoomLayer()
{
    if (closing_) {
        return;
    }
    closing_ = true;
    QMUiSound::play(QMUiSound::kClose);
    removeFromParent();
}

} // namespace QM
