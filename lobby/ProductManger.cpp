/*
 * Requests the store's goods list and keeps the parsed products. addProducts() registers the
 * observer and sends the request; onHttpResponse() reads the answer into a local list and moves it
 * into products_ at the end, so a rejected answer leaves the earlier products in place.
 */
#include "lobby/ProductManger.h"

#include "base/QMLog.h"
#include "common/config/PlatformConfig.h"
#include "common/http/QMHttpRequest.h"
#include "common/http/QMWebApi.h"

#include <rapidjson/document.h>

#include <cstdlib>

namespace QM {

ProductManger* ProductManger::getInstance()
{
    // The instance is never deleted, so its observer registration cannot outlive it.
    static ProductManger* instance = new ProductManger();
    return instance;
}

void ProductManger::addProducts(const std::string& productName)
{
    QMHttpRequest* http = QMHttpRequest::getInstance();
    http->addObserver(this);
    http->request(QMWebApi::products(PlatformConfig::getGoodsListUrl(productName + kPlatformSuffix)));
}

void ProductManger::onHttpResponse(const std::string& name, bool succeeded, const std::string& data)
{
    if (name != kRequestName || !succeeded) {
        return;
    }
    rapidjson::Document doc;
    doc.Parse(data.c_str(), data.size());
    // "rs" has to be a JSON number other than 0; the text "1" is rejected as well.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("rs") || !doc["rs"].IsNumber() ||
        doc["rs"].GetDouble() == 0 || !doc.HasMember("list") || !doc["list"].IsArray()) {
        return;
    }
    std::vector<QMProduct> list;
    for (const rapidjson::Value& item : doc["list"].GetArray()) {
        if (!item.IsObject()) {
            continue;
        }
        // A field that is missing or not text keeps its default: "PayRMB" as the text "6.50" gives
        // 6.5, as the JSON number 6.5 it leaves the price at 0.
        QMProduct p;
        if (item.HasMember("Remark") && item["Remark"].IsString()) {
            p.identifier = item["Remark"].GetString();
        }
        if (item.HasMember("PayRMB") && item["PayRMB"].IsString()) {
            p.price = std::strtod(item["PayRMB"].GetString(), nullptr);
        }
        if (item.HasMember("PayChip") && item["PayChip"].IsString()) {
            p.chips = std::strtoll(item["PayChip"].GetString(), nullptr, 10);
        }
        list.push_back(std::move(p));
    }
    products_ = std::move(list);
    QMLog::logInfo("ProductManger: %zu products", products_.size());
}

} // namespace QM
