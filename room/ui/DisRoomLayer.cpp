/*
 * Creates the dialog unnamed and unattached; QMDissolveVoteUI::createVoteDialog() does both steps.
 */
#include "room/ui/DisRoomLayer.h"

namespace QM {

engine::Ptr<DisRoomLayer> DisRoomLayer::create()
{
    return engine::makeInit<DisRoomLayer>();
}

} // namespace QM
