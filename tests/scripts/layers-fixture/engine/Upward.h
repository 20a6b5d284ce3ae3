#pragma once
// A fixture of scripts/check-layers: the engine including the room session runs upward and must be reported.
#include "base/QMLog.h"
#include "room/Session.h"
