#pragma once
// WantEatCardList: the chi (吃) choice layer: the ways to make the chi ("EatCardPanel") and, where the rules ask for
// them, a first and a second list of bi (比) combinations ("ComparePanel1", "ComparePanel2"), from the scene file
// "Quillmar/uiWantEatCardScene.csb".
//
// A list of n rows (1 to 9; any other n changes nothing) makes its panel 90·n + 50 wide and 280 high and fills it
// with n copies of the panel's item template ("btnItem", taken out of the panel when the layer is built), item i at
// x = 90·i + 30 with tag i, three medium cards at 0.75 on each (y 165, 110, 55). The options panel is centred on the
// window; the first bi level is centred too and the second sits just right of it. Showing a level clears the levels
// above it. A click on an item marks it ("imgShade") and reports (level, tag) to the table: 1 for an option, 2 for a
// first-level bi, 3 for a second-level one; the options panel's close button reports (0, 0).
//
// Thread safety: UI thread only. Lifetime: a child of the table screen; `table` outlives it.

#include "common/ui/QMLayer.h"
#include "games/quillmar/GameTableUICallback.h"

#include <cstdint>
#include <vector>

namespace engine::ui {
class Button;
class Layout;
class Widget;
} // namespace engine::ui

namespace Quillmar {

// What the chi lists ask of their table (the table screen, or a test).
class IWantEatTable
{
public:
    virtual void doWantEatCardListEvent(int level, int index) = 0;

protected:
    ~IWantEatTable() = default;
};

class WantEatCardList : public QM::QMLayer
{
public:
    static constexpr const char* kSceneFile = "Quillmar/uiWantEatCardScene.csb";
    static constexpr const char* kShadeFile = "Quillmar/imgSelectChiCardBg1.png";
    static constexpr int kMaxRows = 9;
    static constexpr float kItemStep = 90.0f;
    static constexpr float kItemX = 30.0f;
    static constexpr float kPanelExtra = 50.0f;
    static constexpr float kPanelHeight = 280.0f;
    static constexpr float kCardScale = 0.75f;

    // None when the scene file cannot be loaded or lacks one of its nodes.
    static engine::Ptr<WantEatCardList> create(IWantEatTable* table);

    using QM::QMLayer::init;
    bool init(IWantEatTable* table);

    void doAddWantEatCardList(int count, const ChiListRows& rows);
    void doAddCompareCardList1(int count, const ChiListRows& rows);
    void doAddCompareCardList2(int count, const ChiListRows& rows);
    // 1: the second bi level; 2: both bi levels; 3 or more: all three; 0 or less: nothing.
    void doClearAllList(int level);
    void doAddCard(engine::Node* item, const std::uint8_t (&cards)[3]);
    void doRemoveSelectShade(engine::Node* panel);

    void onBtnEatCardEvent(engine::ui::Widget* item);
    void onBtnCompareCard1Event(engine::ui::Widget* item);
    void onBtnCompareCard2Event(engine::ui::Widget* item);

    engine::ui::Layout* getPanel(int level) const;
    const std::vector<engine::ui::Button*>& getItems(int level) const;

private:
    enum Level
    {
        kEat = 0,
        kCompare1 = 1,
        kCompare2 = 2
    };
    // Fills a panel's list from `model` (a template); `click` handles the items.
    void fill(int level, engine::ui::Button* model, int count, const ChiListRows& rows,
              void (WantEatCardList::*click)(engine::ui::Widget*));
    void clearLevel(int level);
    void select(int level, engine::ui::Widget* item);

    IWantEatTable* table_ = nullptr;
    engine::ui::Layout* panels_[3] = {};
    engine::ui::Button* close_ = nullptr;
    engine::Ptr<engine::ui::Button> templates_[3];
    std::vector<engine::ui::Button*> items_[3];
};

} // namespace Quillmar
