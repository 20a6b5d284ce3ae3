#pragma once
// IGameResultTable: what the result screens and the he-pai dialog ask of the table screen (GameTableUI implements
// it; tests give a recorder).
//
// Thread safety: UI thread only.

namespace Quillmar {

class IGameResultTable
{
public:
    // The round result was closed (0).
    virtual void doGameRoundEndEvent(int action) = 0;
    // The final tally: 0 return to the lobby, 1 share a screenshot.
    virtual void doGameFinishEndEvent(int action) = 0;
    // The he-pai dialog: 1 decline / 2 accept he-pai, 3 decline / 4 accept fan-pai.
    virtual void doUserHePaiEvent(int choice) = 0;

protected:
    ~IGameResultTable() = default;
};

} // namespace Quillmar
