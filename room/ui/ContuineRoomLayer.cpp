/*
 * Builds the dialog through engine::makeInit; setup is inherited from VoteDialogLayer::init().
 */
#include "room/ui/ContuineRoomLayer.h"

namespace QM {

engine::Ptr<ContuineRoomLayer> ContuineRoomLayer::create()
{
    return engine::makeInit<ContuineRoomLayer>();
}

} // namespace QM
