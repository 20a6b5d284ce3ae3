#include "host/desktop/DesktopGames.h"

namespace velmora::desktop {

QM::QMGameCreator::GameCreator tableCreator()
{
    // FIXME(table): register Quillmar::GameTableUI::create here once the table screen is in the tree.
    return {};
}

} // namespace velmora::desktop
