#pragma once
// MoneyChangeNotify: how the bank, store and gift-shop dialogs report new amounts of money to the lobby. The order of
// the operations is fixed (walletChanged, CardChanged, bankChanged, lotteryChanged); the last two have empty
// defaults.
//
// Thread safety: UI thread only.

#include <cstdint>

namespace QM {

class MoneyChangeNotify
{
public:
    virtual void walletChanged(std::int64_t money) = 0;
    virtual void CardChanged(std::int64_t count) = 0;
    virtual void bankChanged(std::int64_t money) { (void)money; }
    virtual void lotteryChanged(std::int64_t count) { (void)count; }

protected:
    MoneyChangeNotify() = default;
    MoneyChangeNotify(const MoneyChangeNotify&) = default;
    MoneyChangeNotify& operator=(const MoneyChangeNotify&) = default;
    ~MoneyChangeNotify() = default;
};

} // namespace QM
