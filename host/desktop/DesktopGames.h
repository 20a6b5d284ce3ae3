#pragma once
// The games the desktop host carries: the card game's table builder for the start sequence's registration.
//
// Thread safety: UI thread only.

#include "platform/QMGameCreator.h"

namespace velmora::desktop {

// Builds the card game's table for a desk; empty while this build has no table screen (the lobby then has no game
// to open, and says so).
QM::QMGameCreator::GameCreator tableCreator();

} // namespace velmora::desktop
