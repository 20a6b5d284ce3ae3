#pragma once
// GameJoinRoomLayer: the six-digit keypad for a private room's number ("platform/platformUi/JoinRoom.csb" over a
// shade of (0, 0, 0, 100)).
//
// Six number labels "AtlasLabel_1" to "AtlasLabel_6": a label's tag is -1 while it is empty (it shows "-1" and is
// hidden), else the digit. The buttons "0" to "9", "x" and "c" act on release: a digit fills the first empty label
// (nothing when all six are full), and filling the sixth passes the six digits read as a decimal number to the
// callable; "x" empties the last filled label; "c" empties them all. "Button_return" closes.
//
// Thread safety: UI thread only.

#include <functional>
#include <string>

#include "common/ui/QMLayer.h"

namespace QM {

class GameJoinRoomLayer : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/platformUi/JoinRoom.csb";
    static constexpr int kDigits = 6;

    static engine::Ptr<GameJoinRoomLayer> create();
    bool init() override;

    void setCallBack(std::function<void(int number)> callback) { join_ = std::move(callback); }
    void showJoinRoomLayer(engine::Node* parent, int zOrder, int tag);
    void closeJoinRoomLayer();

    // The key's action ("0".."9", "x", "c").
    void press(const std::string& key);
    // The digits shown, in order ("12" while two are filled).
    std::string shown() const;

private:
    engine::Node* label(int index) const;

    std::function<void(int)> join_;
    bool closing_ = false;
};

} // namespace QM
