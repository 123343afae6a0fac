/*
 * Opens the bus and makes blocking calls on it, turning failures into a null handle so callers
 * test only that. Call builds the request with NewCall and passes its ownership to Send, which
 * waits for the reply.
 */
#include "Bus.h"

#include <cstring>

namespace platformnative {

Bus OpenSystemBus() {
    sd_bus* pBus = nullptr;
    if (sd_bus_open_system(&pBus) < 0) return nullptr;
    Bus bus(pBus);
    // Covers calls made without a timeout of their own; Send passes the same limit itself.
    sd_bus_set_method_call_timeout(pBus, kCallTimeoutUsec);
    return bus;
}

Message NewCall(sd_bus* pBus, const char* szService, const char* szPath, const char* szInterface,
                const char* szMethod) {
    sd_bus_message* pCall = nullptr;
    if (sd_bus_message_new_method_call(pBus, &pCall, szService, szPath, szInterface, szMethod) < 0) return nullptr;
    Message call(pCall);
    sd_bus_message_set_auto_start(pCall, 0);
    return call;
}

Message Send(sd_bus* pBus, Message call) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* pReply = nullptr;
    int nResult = sd_bus_call(pBus, call.get(), kCallTimeoutUsec, &error, &pReply);
    // Only the result code is used, so the error's name and text are freed here on success and
    // failure alike.
    sd_bus_error_free(&error);
    if (nResult < 0) return nullptr;
    return Message(pReply);
}

Message Call(sd_bus* pBus, const char* szService, const char* szPath, const char* szInterface,
             const char* szMethod) {
    Message call = NewCall(pBus, szService, szPath, szInterface, szMethod);
    if (!call) return nullptr;
    return Send(pBus, std::move(call));
}

bool EnterVariantOf(sd_bus_message* pMessage, const char* szContents) {
    char cType = 0;
    const char* szActual = nullptr;
    // At the end of a container the peek gives 0, so nothing is skipped there.
    if (sd_bus_message_peek_type(pMessage, &cType, &szActual) <= 0) return false;
    if (cType == SD_BUS_TYPE_VARIANT && szActual && std::strcmp(szActual, szContents) == 0) {
        return sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_VARIANT, szContents) > 0;
    }
    sd_bus_message_skip(pMessage, "v");
    return false;
}

}  // namespace platformnative
