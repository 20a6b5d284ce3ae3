#pragma once
// QMGameUIBase: the base of every game's table screen (the card game's GameTableUI derives from it): a framework
// layer with two hooks to build and tear down the game's interface, and a shortcut to the room connection.
//
//   init        the QMLayer initialisation, then loadUI(); it also makes the dissolve vote's screens
//               (QMDissolveVoteUI) the ones every table logic uses
//   unLoadUI    runs once, when the layer leaves the scene for good (its cleanup: removal or scene replacement) —
//               not from the destructor, where a game's override could no longer run
//   sendData    QMRoomLogic::sendData with the same arguments
//
// Thread safety: UI thread only.

#include "common/ui/QMLayer.h"

#include <cstddef>
#include <cstdint>

namespace QM {

class QMGameUIBase : public QMLayer
{
public:
    bool init() override;
    void cleanup() override;

    virtual void loadUI();
    virtual void unLoadUI();

    // Returns the bytes sent, 0 when nothing could be built, -1 when not connected.
    int sendData(unsigned int mainId, unsigned int assistantId, void* body, int size);

private:
    bool unloaded_ = false;
};

} // namespace QM
