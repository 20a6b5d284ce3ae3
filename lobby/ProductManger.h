#pragma once
// ProductManger: the store's product list, asked for at start.
//
// addProducts(name) appends "-android" to the product name, observes the web API sender and sends the GET request
// "products" to the goods-list address of that name. An answer with "rs" a non-zero number and a "list" array
// replaces the list with its objects' "Remark" (the product identifier), "PayRMB" (price, decimal text) and "PayChip"
// (amount, integer text); anything else leaves it as it was. A failed request leaves it empty; nobody waits for it.
//
// Thread safety: UI thread only. Lifetime: a process-wide singleton made on the first getInstance().

#include <cstdint>
#include <string>
#include <vector>

#include "common/http/QMHttpDelegate.h"

namespace QM {

struct QMProduct
{
    std::string identifier;
    double price = 0;
    std::int64_t chips = 0;
};

class ProductManger final : public QMHttpDelegate
{
public:
    static constexpr const char* kRequestName = "products";
    static constexpr const char* kPlatformSuffix = "-android";

    static ProductManger* getInstance();

    void addProducts(const std::string& productName);
    const std::vector<QMProduct>& products() const { return products_; }

    void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) override;

private:
    ProductManger() = default;
    ~ProductManger() override = default;

    std::vector<QMProduct> products_;
};

} // namespace QM
