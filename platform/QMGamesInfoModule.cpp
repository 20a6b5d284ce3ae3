/*
 * Stores game kinds and game names in two lists, each searched from the front by id. An add
 * overwrites the record with the same id or appends a copy, so an id occurs once per list and
 * names keep the order of their first arrival. That order shows in transform, getGameNameByPos and
 * getGameNameByKindID.
 */
#include "platform/QMGamesInfoModule.h"

#include "engine/ClientContext.h"

namespace QM {

QMGamesInfoModule* QMGamesInfoModule::getInstance()
{
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        return &client->instance<QMGamesInfoModule>([] { return new QMGamesInfoModule(); },
                                                    [](QMGamesInfoModule* object) { delete object; });
    }
    static QMGamesInfoModule* instance = new QMGamesInfoModule();
    return instance;
}

void QMGamesInfoModule::addGameKind(const tagComKindInfo* kind)
{
    if (kind == nullptr) {
        return;
    }
    if (tagComKindInfo* stored = findGameKind(kind->uKindID)) {
        // A caller may pass in the stored record itself; memcpy onto the same bytes would be an
        // overlapping copy, which is undefined.
        if (stored != kind) {
            std::memcpy(stored, kind, sizeof(tagComKindInfo));
        }
        return;
    }
    kinds_.push_back(std::make_unique<tagComKindInfo>(*kind));
}

void QMGamesInfoModule::addGameName(const tagComNameInfo* name)
{
    if (name == nullptr) {
        return;
    }
    if (tagComNameInfo* stored = findGameName(name->uNameID)) {
        if (stored != name) {
            // Overwriting in place keeps the record's address and position, so pointers already
            // handed out see the new content.
            std::memcpy(stored, name, sizeof(tagComNameInfo));
        }
        return;
    }
    // Each record has its own heap allocation, so growth of the list moves the owning pointers and
    // not the records.
    names_.push_back(std::make_unique<tagComNameInfo>(*name));
}

tagComKindInfo* QMGamesInfoModule::findGameKind(std::uint32_t kindId) const
{
    for (const auto& kind : kinds_) {
        if (kind->uKindID == kindId) {
            return kind.get();
        }
    }
    return nullptr;
}

tagComNameInfo* QMGamesInfoModule::findGameName(std::uint32_t nameId) const
{
    for (const auto& name : names_) {
        if (name->uNameID == nameId) {
            return name.get();
        }
    }
    return nullptr;
}

tagComNameInfo* QMGamesInfoModule::getGameNameByKindID(std::uint32_t kindId) const
{
    for (const auto& name : names_) {
        if (name->uKindID == kindId) {
            return name.get();
        }
    }
    return nullptr;
}

tagComNameInfo* QMGamesInfoModule::getGameNameByPos(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) {
        return nullptr;
    }
    return names_[static_cast<std::size_t>(index)].get();
}

void QMGamesInfoModule::clear()
{
    // Frees the records: pointers from the find functions or from QMGameCreator::getValidGames
    // must not be used afterwards.
    names_.clear();
    kinds_.clear();
}

} // namespace QM
