/*
 * Keeps a map from game name id to the game's entry, plus a pointer to the entry that is current.
 * addGame fills an entry, setGameKindId adds its kind id later, and the current-game getters read
 * through the pointer. getValidGames joins the registry with the names held by QMGamesInfoModule,
 * so it is empty until those are stored.
 */
#include "platform/QMGameCreator.h"

#include "base/QMLog.h"
#include "platform/QMGamesInfoModule.h"

#include <algorithm>

namespace QM {

namespace {
QMGameCreator* gInstance = nullptr;
} // namespace

QMGameCreator* QMGameCreator::getInstance()
{
    if (gInstance == nullptr) {
        gInstance = new QMGameCreator();
    }
    return gInstance;
}

void QMGameCreator::destroyInstance()
{
    delete gInstance;
    gInstance = nullptr;
}

bool QMGameCreator::addGame(std::uint32_t nameId, GAMETYPE type, GameCreator gameCreator, RoomCreator roomCreator)
{
    if (games_.count(nameId) == 0) {
        // Priority 255 would index past the 255 listing slots, and wrapping to 0 would give two games one slot.
        if (games_.size() >= kMaxGames) {
            QMLog::logError("QMGameCreator::addGame: no priority left for game %u", nameId);
            return false;
        }
        ItemCreator item;
        // The counter starts at 255, so the first sum, 256, is cut to 0 by the cast; later games
        // get 1, 2 and so on up to 254.
        item.priority = static_cast<std::uint8_t>(priorityCounter_ + 1);
        priorityCounter_ = item.priority;
        item.type = type;
        item.nameId = nameId;
        item.gameCreator = std::move(gameCreator);
        item.roomCreator = std::move(roomCreator);
        games_.emplace(nameId, std::move(item));
    }
    // Reached for an id already registered too: the new type and creators are ignored, yet the
    // game becomes current and the result is true.
    setCurrentGame(nameId);
    return true;
}

void QMGameCreator::setGameKindId(std::uint32_t nameId, std::uint32_t kindId)
{
    auto it = games_.find(nameId);
    if (it != games_.end()) {
        it->second.kindId = kindId;
    }
}

void QMGameCreator::setCurrentGame(std::uint32_t nameId)
{
    auto it = games_.find(nameId);
    // The pointer survives later registrations, since std::map does not move its elements on
    // insertion.
    current_ = it != games_.end() ? &it->second : nullptr;
}

std::uint32_t QMGameCreator::getCurrentGameNameID() const
{
    return current_ != nullptr ? current_->nameId : 0;
}

std::uint32_t QMGameCreator::getCurrentGameKindID() const
{
    return current_ != nullptr ? current_->kindId : 0xFFFFFFFFu;
}

QMGameCreator::GAMETYPE QMGameCreator::getCurrentGameType() const
{
    return current_ != nullptr ? current_->type : GAMETYPE_INVALID;
}

std::uint8_t QMGameCreator::validGame(std::uint32_t nameId) const
{
    auto it = games_.find(nameId);
    return it != games_.end() ? it->second.priority : kInvalidPriority;
}

const QMGameCreator::ItemCreator* QMGameCreator::findGame(std::uint32_t nameId) const
{
    auto it = games_.find(nameId);
    return it != games_.end() ? &it->second : nullptr;
}

std::vector<tagComNameInfo*> QMGameCreator::getValidGames()
{
    // One slot per priority, filled from the platform's names in their stored order, then the gaps closed.
    std::vector<tagComNameInfo*> slots(kMaxGames, nullptr);
    QMGamesInfoModule::getInstance()->transform([&](tagComNameInfo* name, int) {
        const std::uint8_t priority = validGame(name->uNameID);
        // An unregistered name has priority 255 and fails this test against 255 slots. With games
        // 30, 10 and 20 registered in that order and the platform listing 20 then 30, slots 2 and
        // 0 are filled and the result is 30, 20.
        if (priority < slots.size()) {
            slots[priority] = name;
        }
    });
    validGames_.clear();
    std::copy_if(slots.begin(), slots.end(), std::back_inserter(validGames_),
                 [](tagComNameInfo* name) { return name != nullptr; });
    return validGames_;
}

bool QMGameCreator::getValidGames(std::vector<tagComNameInfo*>& out)
{
    out = getValidGames();
    return !out.empty();
}

} // namespace QM
