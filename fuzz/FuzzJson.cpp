// The JSON helper on any reply text: parsing, then every typed read the
// application makes of members and elements, and writing back what parsed.
#include "FuzzSupport.h"
#include "core/JsonUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    Json::Value root;
    if (!JsonUtil::Parse(reinterpret_cast<const char*>(pData), nSize, root)) return 0;
    for (const char* pszName : {"success", "code", "count", "id", "name", "tourists", "uuid"}) {
        JsonUtil::GetString(root, pszName);
        JsonUtil::GetInt(root, pszName);
        JsonUtil::GetBool(root, pszName, false);
        JsonUtil::HasInt(root, pszName);
        if (const Json::Value* pMember = JsonUtil::Member(root, pszName)) {
            JsonUtil::AsString(*pMember);
            JsonUtil::AsInt64(*pMember, -1);
        }
    }
    for (unsigned i = 0; i < 4; ++i)
        if (const Json::Value* pElement = JsonUtil::Element(root, i)) JsonUtil::AsString(*pElement);
    Json::Value again;
    // What we write we must read back.
    if (!JsonUtil::Parse(JsonUtil::WriteCompact(root), again)) __builtin_trap();
    return 0;
}
