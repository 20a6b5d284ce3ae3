#pragma once
// ContuineRoomLayer: the twin of the dissolve vote dialog (see VoteDialogLayer), built from the same scene file. Its
// countdown starts at 15 seconds and, left alone, runs the cancel callable (refuse); "Text_5" says
// "秒后不选择，则默认为拒绝！". Nothing in the client opens it yet.
//
// Thread safety: UI thread only.

#include "room/ui/VoteDialogLayer.h"

namespace QM {

class ContuineRoomLayer : public VoteDialogLayer
{
public:
    static constexpr int kCountdownSeconds = 15;
    static constexpr const char* kHintText = "秒后不选择，则默认为拒绝！";

    static engine::Ptr<ContuineRoomLayer> create();

    ContuineRoomLayer() : VoteDialogLayer(kCountdownSeconds, kHintText, false) {}
};

} // namespace QM
