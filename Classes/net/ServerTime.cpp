/*
 * Keeps the server-minus-device difference in seconds and adds it to the device clock on each
 * read.
 */
#include "net/ServerTime.h"

#include "engine/base/Clock.h"
#include "net/PhpCalls.h"

ServerTime* ServerTime::s_pInstance = nullptr;

void ServerTime::Synchronise() {
    const int64_t nAnswer = phpGetTime();
    m_nSyncTime = nAnswer;
    // Server 1060, device 1000 gives 60; an answer of -1 gives 0, the plain device time.
    m_nOffset = nAnswer == -1 ? 0 : nAnswer - engine::Clock::nowSeconds();
}

ServerTime* ServerTime::Create() {
    Destroy();
    s_pInstance = new ServerTime();
    s_pInstance->Synchronise();
    return s_pInstance;
}

ServerTime* ServerTime::Create(int64_t nOffset) {
    if (!s_pInstance) s_pInstance = new ServerTime();
    s_pInstance->m_nOffset = nOffset;
    s_pInstance->m_nSyncTime = engine::Clock::nowSeconds();
    return s_pInstance;
}

ServerTime* ServerTime::Share() { return s_pInstance; }

void ServerTime::Destroy() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

int64_t ServerTime::gettime() {
    // While the last request stands failed, each call blocks on a new one.
    if (m_nSyncTime == -1) Synchronise();
    return m_nOffset + engine::Clock::nowSeconds();
}
