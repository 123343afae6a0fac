#pragma once
// The settings file supplied with the build: server hosts, keys, the archive
// password and the desktop platform's own section. Read once at start-up; a
// value never appears in code.

#include <json/json.h>
#include <string>

class Configuration {
public:
    static Configuration* Share();
    static void Destroy();

    // The file named by $QORTRAVEL_SETTINGS, else config/settings.json below the
    // working directory. False when it cannot be read or is not a JSON object;
    // every value then reads as its default.
    bool Load();
    bool LoadFile(const std::string& strPath);
    bool LoadText(const std::string& strJson);
    const std::string& GetPath() const { return m_strPath; }

    // A dotted key ("platform.bluetooth_status") reaches into sections.
    std::string GetString(const std::string& strKey, const std::string& strDefault = "") const;
    long long GetInt(const std::string& strKey, long long nDefault = 0) const;
    bool GetBool(const std::string& strKey, bool bDefault = false) const;

    static std::string DefaultPath();

private:
    Configuration() = default;
    const Json::Value* Find(const std::string& strKey) const;

    static Configuration* s_pInstance;
    std::string m_strPath;
    Json::Value m_root{Json::objectValue};
};
