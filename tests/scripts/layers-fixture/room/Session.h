#pragma once
// A fixture of scripts/check-layers: a layer's logic including its own screens must be reported.
#include "network/Socket.h"
#include "room/ui/Dialog.h"
