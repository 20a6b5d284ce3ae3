#pragma once
// GameSetUpRoomLayer: the options of a new private room ("platform/platformUi/SetUpRoom.csb" over a shade of
// (0, 0, 0, 100)). Three pairs of check boxes that act as radio buttons (selecting one unselects its partner; the
// selected box takes no touches, its partner does):
//   rounds  "Button_JuShu1" / "Button_JuShu2"    1 / 2        (starts on the first)
//   dealer  "Button_Zhuang1" / "Button_Zhuang2"  0 / 1        (starts on the first)
//   hu      "Button_HuPai1" / "Button_HuPai2"    0 / 1        (starts on the second)
// "Button_Create" passes (rounds, dealer, hu) to the callable; "Button_Return" closes.
//
// Thread safety: UI thread only.

#include <functional>

#include "common/ui/QMLayer.h"

namespace engine::ui {
class CheckBox;
}

namespace QM {

class GameSetUpRoomLayer : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/platformUi/SetUpRoom.csb";

    static engine::Ptr<GameSetUpRoomLayer> create();
    bool init() override;

    void setCallBack(std::function<void(int rounds, int dealer, int hu)> callback) { create_ = std::move(callback); }
    // Adds the dialog to `parent` (with the tag when it is not 0).
    void showSetupRoomLayer(engine::Node* parent, int zOrder, int tag);
    void closeSetupRoomLayer();

    int roundsOption() const;
    int dealerOption() const;
    int huOption() const;

private:
    void pair(const char* first, const char* second, bool firstSelected);

    std::function<void(int, int, int)> create_;
    bool closing_ = false;
};

} // namespace QM
