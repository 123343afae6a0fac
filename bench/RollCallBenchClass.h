// The class both roll-call benchmarks load: n members as the client's cache
// holds them, the tourist reply and the student list under the class's keys,
// member i with user id 1000 + i and beacon BeaconOf(i).
#pragma once

#include <json/json.h>

#include <string>

#include "core/JsonUtil.h"
#include "core/sqliteDB.h"
#include "net/CacheKeys.h"

namespace rollcallbench {

constexpr const char* kUuid = "fda50693-a4e2-4fb1-afcf-c6eb07647825";

inline std::string BeaconOf(int i) { return std::string(kUuid) + ":10001:" + std::to_string(i + 1); }

// `describe(i, tourist)` gives member i its name, remark and gender.
template <class TDescribe>
void StoreClass(int nClass, int n, TDescribe describe) {
    Json::Value tourists(Json::arrayValue), students(Json::arrayValue);
    for (int i = 0; i < n; ++i) {
        Json::Value tourist(Json::objectValue);
        tourist["user_id"] = std::to_string(1000 + i);
        tourist["is_disable"] = 0;
        describe(i, tourist);
        tourists.append(tourist);
        Json::Value student(Json::objectValue);
        student["id"] = std::to_string(1000 + i);
        student["uuid"] = kUuid;
        student["major"] = "10001";
        student["minor"] = std::to_string(i + 1);
        students.append(student);
    }
    Json::Value reply(Json::objectValue);
    reply["success"] = true;
    reply["tourists"] = tourists;
    const std::string strClass = std::to_string(nClass);
    sqliteDB::Share()->setStringForKey(GetTouristByClassKey(strClass.c_str()).c_str(), JsonUtil::WriteCompact(reply));
    sqliteDB::Share()->setStringForKey(GetStuByClassKey(strClass.c_str()).c_str(), JsonUtil::WriteCompact(students));
}

}  // namespace rollcallbench
