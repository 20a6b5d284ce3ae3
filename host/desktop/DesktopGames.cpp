/*
 * Gives the start sequence a creator that builds the card game's table from a desk number and
 * flag.
 */
#include "host/desktop/DesktopGames.h"

#include "games/quillmar/ui/GameTableUI.h"

namespace velmora::desktop {

QM::QMGameCreator::GameCreator tableCreator()
{
    return [](std::uint32_t deskNo, bool flag) -> std::shared_ptr<engine::Node> {
        return Quillmar::GameTableUI::create(static_cast<unsigned char>(deskNo), flag);
    };
}

} // namespace velmora::desktop
