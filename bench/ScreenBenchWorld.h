// The world a screen's benchmark runs in: the built resources and string
// table, a scratch writable directory with its store, the API client with no
// network connection, and the demo teacher logged in.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bridge/ObjCalls.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/sqliteDB.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/fs/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "rollcall/OfflineManager.h"

class ScreenBenchWorld {
public:
    ScreenBenchWorld() {
        std::string strPattern = (std::filesystem::temp_directory_path() / "qortravel-screenbench-XXXXXX").string();
        // mkdtemp replaces the trailing X's in place, so strPattern holds the real path
        // afterwards. On failure m_strDir stays empty, and IsReady() then returns false.
        if (mkdtemp(strPattern.data())) m_strDir = strPattern + "/";
        Configuration::Share()->LoadFile(QT_PROJECT_DIR "/config/settings.json");
        // Needs the settings loaded just above, since the password comes from them; the string
        // table is created only once the archive is registered.
        engine::FileUtils::instance().addArchive(QT_RESOURCE_DIR "/setting.zip",
                                                 Configuration::Share()->GetString("archive_password"));
        engine::FileUtils::instance().setWritablePath(m_strDir);
        LocalizedString::Create(-1);
        SetInternetProbe([] { return false; });
        GameData::Share()->m_nAccountUin = 7;
        Network::Create();
    }
    ~ScreenBenchWorld() {
        // The stage is emptied before the singletons go, so node code that runs during teardown
        // can still reach them.
        engine::Director::instance().reset();
        ObjCalls::ResetAll();
        Network::Destroy();
        OfflineManager::Destroy();
        sqliteDB::Destroy();
        GameData::Destroy();
        LocalizedString::Destroy();
        Configuration::Destroy();
        SetInternetProbe(nullptr);
        g_bOnlineMode = true;
        engine::TextureCache::instance().removeAll();
        engine::FileUtils::instance().reset();
        std::error_code ignored;
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir, ignored);
    }
    // A copy would remove the same directory and destroy the shared singletons a second time.
    ScreenBenchWorld(const ScreenBenchWorld&) = delete;
    ScreenBenchWorld& operator=(const ScreenBenchWorld&) = delete;

    bool IsReady() const { return !m_strDir.empty() && engine::FileUtils::instance().archiveCount() > 0; }

    // Being a member, it exists before the constructor body runs and outlives the destructor body,
    // including the director reset.
    engine::HeadlessBackend m_backend;

private:
    std::string m_strDir;
};
