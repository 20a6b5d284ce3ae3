#pragma once
// A fixture of scripts/check-layers: screens may include their logic and anything below.
#include "room/Session.h"
#include "common/ui/Layer.h"
