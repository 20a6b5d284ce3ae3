#pragma once
// The games the desktop host carries: the card game's table builder for the start sequence's registration.
//
// Thread safety: UI thread only.

#include "platform/QMGameCreator.h"

namespace velmora::desktop {

// Builds the card game's table screen (Quillmar::GameTableUI) for a desk.
QM::QMGameCreator::GameCreator tableCreator();

} // namespace velmora::desktop
