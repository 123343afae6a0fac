#include "PlatformWiring.h"

#include "bridge/BridgeLog.h"
#include "bridge/ObjCalls.h"
#include "core/GameData.h"
#include "core/LogUtil.h"

void WirePlatformIntoCore() {
    GameData::SetSecretProtector(&ObjCalls::ProtectSecret, &ObjCalls::UnprotectSecret);
    // Asked on every line: the platform reports its SD-card path only after
    // start-up has begun (the logInit entry point).
    LogUtil::SetBaseDirSource(&GetSDCardPath);
    BridgeLog::SetSink(&LogUtil::WriteForeignLine, &LogUtil::WantsForeignLine);
}
