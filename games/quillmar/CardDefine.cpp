#include "games/quillmar/CardDefine.h"

namespace Quillmar {

const char* GetHuTypeName(std::int32_t huType)
{
    // A switch on the whole value: the server sends one type per win, so a value with several bits set is an error
    // and must not pick the name of one of its bits.
    switch (huType) {
    case HU_PING:
        return "平胡";
    case HU_TIAN:
        return "天胡";
    case HU_DI:
        return "地胡";
    case HU_XIAO_QI_DUI:
        return "小七对";
    case HU_PENG:
        return "碰胡";
    case HU_WEI:
        return "煨胡";
    case HU_PENG_SAN_DA:
        return "碰三大胡";
    case HU_PENG_SI_QING:
        return "碰四清胡";
    case HU_WEI_SAN:
        return "煨三胡";
    case HU_WEI_SI_QING:
        return "煨四清胡";
    case HU_PAO:
        return "跑胡";
    case HU_TI:
        return "提胡";
    case HU_ZHONG_ZHUANG:
        return "中庄胡";
    case HU_SHUANG_LONG:
        return "双龙胡";
    case HU_PENG_WU_FU:
        return "碰五福";
    case HU_WEI_WU_FU:
        return "煨五福";
    default:
        return "错误胡牌";
    }
}

} // namespace Quillmar
