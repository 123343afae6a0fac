// One member's editable settings, as the tourist settings screen lists them
// and as PostSetTouristInfo writes them into the save request.
#pragma once

#include <cstdint>
#include <string>

struct stSettingUserInfo {
    int32_t m_nUserID = 0;
    std::string m_strName;
    std::string m_strDesc;  // the remark
    int32_t m_nGender = 0;  // 1 male, any other value female
    std::string m_strCode;  // the beacon code
    std::string m_strDeviceID;
    int32_t m_nDisable = 0;  // 1 not in use, 0 in use
};
