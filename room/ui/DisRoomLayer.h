#pragma once
// DisRoomLayer: the dissolve vote dialog of a private room (see VoteDialogLayer for how it is built and behaves).
// Its countdown starts at 150 seconds and, left alone, runs the confirm callable (the vote "agree"); "Text_5" says
// "秒后不选择，则默认为同意！". The table logic finds it in the running scene by its node name "DisRoomLayerName".
//
// Thread safety: UI thread only.

#include "room/ui/VoteDialogLayer.h"

namespace QM {

class DisRoomLayer : public VoteDialogLayer
{
public:
    static constexpr const char* kNodeName = "DisRoomLayerName";
    static constexpr int kCountdownSeconds = 150;
    static constexpr const char* kHintText = "秒后不选择，则默认为同意！";

    // None when the scene file cannot be loaded or lacks one of its widgets.
    static engine::Ptr<DisRoomLayer> create();

    DisRoomLayer() : VoteDialogLayer(kCountdownSeconds, kHintText, true) {}
};

} // namespace QM
