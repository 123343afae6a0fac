#include "ReturnRule.h"

bool LoginAgainOnReturn(int32_t nStage, int64_t nBackgroundTime, int64_t nNow) {
    // Only once a login screen has been shown: before that start-up is still
    // on its way there.
    if (nStage == 0 || nBackgroundTime <= 0) return false;
    return nNow - nBackgroundTime > kLoginAgainAfterSeconds;
}
