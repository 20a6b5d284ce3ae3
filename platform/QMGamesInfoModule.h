#pragma once
// The game tables: game kinds and game names (installable games) as the platform server lists them. Filled by the
// platform session from the kind and name lists, emptied when it connects, read by the game registry and the
// lobby.
//
// Each stored record is the table's own copy; pointers handed out stay valid until the tables are cleared.
//
// Thread safety: UI thread only; no locks. Lifetime: a process-wide singleton, made on first use, never destroyed (in
// a client context, engine::ClientContext, the client's own, destroyed with it).

#include "platform/QMComRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QM {

class QMGamesInfoModule
{
public:
    static QMGamesInfoModule* getInstance();

    QMGamesInfoModule(const QMGamesInfoModule&) = delete;
    QMGamesInfoModule& operator=(const QMGamesInfoModule&) = delete;

    // Overwrites the stored record with the same key, or stores a copy at the end. Null is ignored.
    void addGameKind(const tagComKindInfo* kind);
    void addGameName(const tagComNameInfo* name);

    tagComKindInfo* findGameKind(std::uint32_t kindId) const;
    tagComNameInfo* findGameName(std::uint32_t nameId) const;
    // The first stored name of that kind, or null.
    tagComNameInfo* getGameNameByKindID(std::uint32_t kindId) const;
    // The name at that position, or null outside the list.
    tagComNameInfo* getGameNameByPos(int index) const;
    int getGameNameCount() const { return static_cast<int>(names_.size()); }
    std::size_t getGameKindCount() const { return kinds_.size(); }

    // callable(name, index) for every stored name in order.
    template <typename F>
    void transform(F&& callable) const
    {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            callable(names_[i].get(), static_cast<int>(i));
        }
    }

    // Deletes every name and every kind.
    void clear();

private:
    QMGamesInfoModule() = default;

    std::vector<std::unique_ptr<tagComKindInfo>> kinds_;
    std::vector<std::unique_ptr<tagComNameInfo>> names_;
};

} // namespace QM
