/*
 * Pins down how CArray gives new elements their defaults, copies on Add and sizes its buffer.
 * OperateCardData shows the defaults and the copying, plain ints the capacity arithmetic.
 */
#include "games/quillmar/CArray.h"

#include "games/quillmar/OperateCardData.h"

#include <gtest/gtest.h>

namespace {

using namespace Quillmar;

TEST(CArray, NewElementsTakeTheirDefaultValues)
{
    CArray<OperateCardData> groups;
    groups.SetSize(3);
    ASSERT_EQ(groups.GetSize(), 3);
    EXPECT_EQ(groups.ElementAt(2).bProvideSeat, kNoSeat);
    EXPECT_EQ(groups.ElementAt(2).bCardList[3], kEmptySlot);
    EXPECT_EQ(groups.ElementAt(2).iOperateType.get(), 0);
}

TEST(CArray, AddAppendsACopyAndReturnsItsIndex)
{
    CArray<OperateCardData> groups;
    OperateCardData peng;
    peng.bOperateCard = 4;
    peng.iOperateType = OPERATE_PENG;
    EXPECT_EQ(groups.Add(peng), 0);
    // The same local object is changed and added again; element 0 must still read 4 afterwards,
    // which it would not if the array kept a reference.
    peng.bOperateCard = 5;
    EXPECT_EQ(groups.Add(peng), 1);
    EXPECT_EQ(groups.ElementAt(0).bOperateCard, 4);
    EXPECT_EQ(groups.ElementAt(1).bOperateCard, 5);
    groups.ElementAt(0).bCardCount = 3;
    EXPECT_EQ(groups[0].bCardCount, 3);
}

TEST(CArray, GrowsByItsStepAndFreesOnRemoveAll)
{
    CArray<int> values;
    values.SetSize(1, 10);
    EXPECT_EQ(values.GetCapacity(), 10);
    // The step of 10 from the first call is remembered: 11 elements no longer fit in 10, so the
    // capacity becomes 10 + 10.
    values.SetSize(11);
    EXPECT_EQ(values.GetCapacity(), 20); // capacity + step
    // One step would give only 20 + 10 = 30, too few for 50.
    values.SetSize(50);
    EXPECT_EQ(values.GetCapacity(), 50); // the size when it is larger

    CArray<int> automatic;
    automatic.Add(1); // step 0: size / 8 clamped to 4..1024
    EXPECT_EQ(automatic.GetCapacity(), 4);

    values.RemoveAll();
    EXPECT_EQ(values.GetSize(), 0);
    EXPECT_EQ(values.GetCapacity(), 0);
    values.SetSize(2);
    values.SetSize(0);
    EXPECT_EQ(values.GetCapacity(), 0);
}

} // namespace
