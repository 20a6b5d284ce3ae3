#pragma once
// A scrolling list: its items one after another from the top (vertical) or from the left (horizontal), `margin`
// points apart. The list lays out again whenever items are added or removed.
//
// Thread safety: UI thread only.

#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine::ui {

class ListView : public ScrollView
{
public:
    static Ptr<ListView> create();
    bool init() override;

    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }
    // The item that pushBackDefaultItem() copies.
    void setItemModel(const Ptr<Node>& model) { model_ = model; }
    void pushBackDefaultItem();
    void pushBackCustomItem(const Ptr<Node>& item);
    void insertCustomItem(const Ptr<Node>& item, std::size_t index);
    void removeItem(std::size_t index);
    void removeLastItem();
    void removeAllItems();
    Node* getItem(std::size_t index) const;
    const std::vector<Ptr<Node>>& getItems() const { return items_; }
    // The index of an item, or -1.
    long getIndex(const Node* item) const;
    void doLayout() override;
    // Children added to a list are its items.
    void addChild(const Ptr<Node>& child) override { pushBackCustomItem(child); }
    using Node::addChild;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;
    void onSizeChanged() override;

private:
    std::vector<Ptr<Node>> items_;
    Ptr<Node> model_;
    float margin_ = 0;
    bool laidOut_ = false;
};

} // namespace engine::ui
