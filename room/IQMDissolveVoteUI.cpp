/*
 * Holds one process-wide pointer to the vote screens, null until set and not owned.
 */
#include "room/IQMDissolveVoteUI.h"

namespace QM {

namespace {
IQMDissolveVoteUI* gShared = nullptr;
} // namespace

IQMDissolveVoteUI* IQMDissolveVoteUI::shared()
{
    return gShared;
}

void IQMDissolveVoteUI::setShared(IQMDissolveVoteUI* ui)
{
    gShared = ui;
}

} // namespace QM
