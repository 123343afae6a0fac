#include "desktop/FlowOutside.h"

#include <curl/curl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bridge/JniHelper.h"

namespace {

// FindClass wants slashes between the package parts, not dots.
const char* const kFlowControlClass = "com/vek/qortravel/desktop/FlowControl";
const char* const kServerVariable = "QORTRAVEL_SERVER";
// A test control answers at once; this only keeps a stand-in that went away from hanging a flow.
const long kControlTimeoutSeconds = 15;

// ---- the platform layer's FlowControl --------------------------------------

// The class, kept as a global reference once found: found from the main
// thread (the launcher's), whose class loader knows the platform jar.
jclass FlowControlClass(JNIEnv* pEnv) {
    static jclass s_clsFlowControl = nullptr;
    if (s_clsFlowControl) return s_clsFlowControl;
    jclass local = pEnv->FindClass(kFlowControlClass);
    // The exception is cleared before further JNI calls, which are mostly not allowed while one is
    // pending. A failure is not remembered, so the next call searches again.
    if (JniHelper::ClearException(pEnv) || !local) return nullptr;
    // A local reference ends with the native call that made it; the global one also keeps the
    // class loaded, and with it the cached method IDs valid.
    s_clsFlowControl = static_cast<jclass>(pEnv->NewGlobalRef(local));
    pEnv->DeleteLocalRef(local);
    return s_clsFlowControl;
}

// The environment and the static method, or false (nothing pending) when either is missing.
// A method is looked up once: the player calls two of them every frame, and
// the class reference they belong to is kept for the life of the process.
bool FindStatic(const char* pszName, const char* pszSignature, JNIEnv*& pEnv, jclass& cls, jmethodID& method) {
    static std::map<std::string, jmethodID> s_mapMethods;
    pEnv = JniHelper::GetEnv();
    if (!pEnv) return false;
    cls = FlowControlClass(pEnv);
    if (!cls) return false;
    // The signature is part of the key, so overloads of one name get separate entries.
    const std::string strKey = std::string(pszName) + pszSignature;
    const auto it = s_mapMethods.find(strKey);
    if (it != s_mapMethods.end()) {
        method = it->second;
        return true;
    }
    method = pEnv->GetStaticMethodID(cls, pszName, pszSignature);
    if (JniHelper::ClearException(pEnv) || !method) return false;
    s_mapMethods.emplace(strKey, method);
    return true;
}

// For the methods the player calls every frame: the lookup's key is not even
// made again once the method is known.
bool FindStaticOnce(const char* pszName, const char* pszSignature, JNIEnv*& pEnv, jclass& cls, jmethodID& cached) {
    if (!cached) return FindStatic(pszName, pszSignature, pEnv, cls, cached);
    pEnv = JniHelper::GetEnv();
    cls = pEnv ? FlowControlClass(pEnv) : nullptr;
    return cls != nullptr;
}

// The arguments pass through C varargs, where nothing checks or converts them to the signature.
// Callers must hand over exact JNI types, such as a jdouble for "(D)V" or a jboolean for "(Z)V".
template <typename... Args>
bool CallVoid(const char* pszName, const char* pszSignature, Args... args) {
    JNIEnv* pEnv = nullptr;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!FindStatic(pszName, pszSignature, pEnv, cls, method)) return false;
    pEnv->CallStaticVoidMethod(cls, method, args...);
    return !JniHelper::ClearException(pEnv);
}

bool CallText(const char* pszName, std::string& strOut) {
    JNIEnv* pEnv = nullptr;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!FindStatic(pszName, "()Ljava/lang/String;", pEnv, cls, method)) return false;
    jstring text = static_cast<jstring>(pEnv->CallStaticObjectMethod(cls, method));
    if (JniHelper::ClearException(pEnv)) return false;
    const bool bConverted = JniHelper::ToUtf8(pEnv, text, strOut);
    // The player's loop runs inside one long native call, so a text fetched in every frame would
    // otherwise hold its reference until the end.
    if (text) pEnv->DeleteLocalRef(text);
    return bConverted;
}

// ---- the block FlowControl shares with the player ----------------------------

// FlowControl's description gives the layout. The player looks at it every
// frame; most frames have nothing for the JVM, and learn so here without a call.
struct FrameState {
    double fFrameTime;            // written here: the application's time at the last frame
    double fAdvanceFrom;          // from this time on, an advance has work to do
    int32_t nDeliveriesWaiting;   // 1 while reports wait to be taken
};
static_assert(offsetof(FrameState, fFrameTime) == 0 && offsetof(FrameState, fAdvanceFrom) == 8 &&
                  offsetof(FrameState, nDeliveriesWaiting) == 16,
              "the layout FlowControl.java describes");

// Null when the platform layer has no such block: then every frame calls, as it must.
FrameState* SharedFrameState() {
    static bool s_bLooked = false;
    static FrameState* s_pState = nullptr;
    if (s_bLooked) return s_pState;
    s_bLooked = true;
    JNIEnv* pEnv = nullptr;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!FindStatic("frameState", "()Ljava/nio/ByteBuffer;", pEnv, cls, method)) return nullptr;
    jobject buffer = pEnv->CallStaticObjectMethod(cls, method);
    if (JniHelper::ClearException(pEnv) || !buffer) return nullptr;
    void* pAddress = pEnv->GetDirectBufferAddress(buffer);
    const jlong nCapacity = pEnv->GetDirectBufferCapacity(buffer);
    // Held for the life of the process, as the class holds it too.
    if (pAddress && nCapacity >= static_cast<jlong>(sizeof(FrameState))) {
        pEnv->NewGlobalRef(buffer);
        s_pState = static_cast<FrameState*>(pAddress);
    }
    pEnv->DeleteLocalRef(buffer);
    return s_pState;
}

// Whole values only, as the JVM's volatile accesses on the other side.
double LoadDouble(const double& fValue) {
    double fLoaded = 0;
    __atomic_load(&fValue, &fLoaded, __ATOMIC_ACQUIRE);
    return fLoaded;
}

// ---- the stand-in's test controls --------------------------------------------

size_t AppendReply(char* pData, size_t nSize, size_t nCount, void* pUser) {
    static_cast<std::string*>(pUser)->append(pData, nSize * nCount);
    return nSize * nCount;
}

// One request to /__test__/NAME; true when it answered 200, with its body in strReply.
bool CallControl(const char* pszMethod, const std::string& strName, const std::string& strBody,
                 std::string& strReply, std::string& strError) {
    const char* pszBase = std::getenv(kServerVariable);
    // An unset variable and an empty one are treated alike: there is no server to ask.
    if (!pszBase || !*pszBase) {
        strError = std::string(kServerVariable) + " names no stand-in server";
        return false;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> pCurl(curl_easy_init(), &curl_easy_cleanup);
    if (!pCurl) {
        strError = "no HTTP client";
        return false;
    }
    const std::string strUrl = std::string(pszBase) + "/__test__/" + strName;
    // curl keeps only a pointer to this list, so it has to live until the transfer is over; the
    // smart pointer then frees it on every return path.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> pHeaders(
        curl_slist_append(nullptr, "Content-Type: application/json"), &curl_slist_free_all);
    CURL* pEasy = pCurl.get();
    curl_easy_setopt(pEasy, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pEasy, CURLOPT_CUSTOMREQUEST, pszMethod);
    curl_easy_setopt(pEasy, CURLOPT_HTTPHEADER, pHeaders.get());
    if (!strBody.empty()) {
        // curl does not copy the body here; strBody must stay unchanged until curl_easy_perform
        // returns. The size is given so that curl need not look for a terminator.
        curl_easy_setopt(pEasy, CURLOPT_POSTFIELDS, strBody.c_str());
        curl_easy_setopt(pEasy, CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
    }
    // The asterisk matches every host, so a proxy set in the environment is bypassed.
    curl_easy_setopt(pEasy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(pEasy, CURLOPT_TIMEOUT, kControlTimeoutSeconds);
    // Keeps curl from using signals for its timeouts, which would not suit a process with the Java
    // VM's threads in it.
    curl_easy_setopt(pEasy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pEasy, CURLOPT_WRITEFUNCTION, &AppendReply);
    curl_easy_setopt(pEasy, CURLOPT_WRITEDATA, &strReply);
    const CURLcode eResult = curl_easy_perform(pEasy);
    if (eResult != CURLE_OK) {
        strError = strUrl + ": " + curl_easy_strerror(eResult);
        return false;
    }
    long nStatus = 0;
    curl_easy_getinfo(pEasy, CURLINFO_RESPONSE_CODE, &nStatus);
    // curl reports success for a completed exchange whatever its HTTP status, so a 404 or 500 gets
    // this far and is refused here, with the server's reply in the error.
    if (nStatus != 200) {
        strError = strUrl + " answered " + std::to_string(nStatus) + ": " + strReply;
        return false;
    }
    return true;
}

bool ParseJson(const std::string& strText, Json::Value& value, std::string& strError) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
    std::string strWhy;
    if (pReader->parse(strText.data(), strText.data() + strText.size(), &value, &strWhy)) return true;
    strError = "not JSON (" + strWhy + ")";
    return false;
}

// A field that is missing or of another type leaves the default of BeaconDelivery in place, so one
// odd entry does not spoil the rest.
BeaconDelivery DeliveryOf(const Json::Value& entry) {
    BeaconDelivery delivery;
    if (entry["t"].isNumeric()) delivery.fTime = entry["t"].asDouble();
    if (entry["uuid"].isString()) delivery.strBeacon = entry["uuid"].asString();
    if (entry["dist"].isInt()) delivery.nDist = entry["dist"].asInt();
    return delivery;
}

// ---- the end of the process ----------------------------------------------------

// Written beside and renamed into place, so the runner never reads half a line.
bool WriteResumeFile(const std::string& strDirectory, int nLine) {
    const std::string strPath = strDirectory + "/resume";
    const std::string strPartial = strPath + ".partial";
    FILE* pFile = std::fopen(strPartial.c_str(), "w");
    if (!pFile) return false;
    const bool bWritten = std::fprintf(pFile, "%d\n", nLine) > 0;
    // Buffered text may reach the disk only at fclose, so its result counts as much as that of
    // fprintf. The file is closed even when writing failed, and the rename happens only after both
    // succeeded.
    const bool bClosed = std::fclose(pFile) == 0;
    return bWritten && bClosed && std::rename(strPartial.c_str(), strPath.c_str()) == 0;
}

}  // namespace

bool FlowOutside::UseSteppedBeaconClock(double fNow) {
    return CallVoid("useSteppedBeaconClock", "(D)V", static_cast<jdouble>(fNow));
}

void FlowOutside::AdvanceBeaconClock(double fNow) {
    if (FrameState* pState = SharedFrameState()) {
        __atomic_store(&pState->fFrameTime, &fNow, __ATOMIC_RELEASE);
        // Every replay waits for a later time (or none runs): the frame moved the clock already.
        if (fNow < LoadDouble(pState->fAdvanceFrom)) return;
    }
    JNIEnv* pEnv = nullptr;
    jclass cls = nullptr;
    static jmethodID s_method = nullptr;
    if (!FindStaticOnce("advanceBeaconClock", "(D)Z", pEnv, cls, s_method)) return;
    const jmethodID method = s_method;
    pEnv->CallStaticBooleanMethod(cls, method, static_cast<jdouble>(fNow));
    JniHelper::ClearException(pEnv);
}

bool FlowOutside::UseBeaconScenario(const std::string& strPath) {
    JNIEnv* pEnv = JniHelper::GetEnv();
    if (!pEnv) return false;
    jstring path = JniHelper::NewString(pEnv, strPath);
    if (!path) return false;
    const bool bDone = CallVoid("useBeaconScenario", "(Ljava/lang/String;)V", path);
    // Released whether or not the call succeeded.
    pEnv->DeleteLocalRef(path);
    return bDone;
}

bool FlowOutside::BeaconDeliveriesWaiting() {
    if (const FrameState* pState = SharedFrameState())
        return __atomic_load_n(&pState->nDeliveriesWaiting, __ATOMIC_ACQUIRE) != 0;
    JNIEnv* pEnv = nullptr;
    jclass cls = nullptr;
    static jmethodID s_method = nullptr;
    if (!FindStaticOnce("beaconDeliveriesWaiting", "()Z", pEnv, cls, s_method)) return false;
    const jmethodID method = s_method;
    const jboolean bWaiting = pEnv->CallStaticBooleanMethod(cls, method);
    return !JniHelper::ClearException(pEnv) && bWaiting == JNI_TRUE;
}

// An empty result stands for no deliveries as well as for a failed call or text that is not a JSON
// array; the caller cannot tell them apart.
std::vector<BeaconDelivery> FlowOutside::TakeBeaconDeliveries() {
    std::vector<BeaconDelivery> vecDeliveries;
    std::string strText;
    std::string strError;
    Json::Value entries;
    if (!CallText("takeBeaconDeliveries", strText) || !ParseJson(strText, entries, strError) || !entries.isArray()) {
        return vecDeliveries;
    }
    for (const Json::Value& entry : entries) vecDeliveries.push_back(DeliveryOf(entry));
    return vecDeliveries;
}

// Switches both ends: first the device's own network state, then whether the server can be
// reached. The two are opposites, so going online sends "unreachable": false. When the second step
// fails, the device has already been switched.
bool FlowOutside::SetDeviceOnline(bool bOnline, std::string& strError) {
    if (!CallVoid("setDeviceOnline", "(Z)V", static_cast<jboolean>(bOnline ? JNI_TRUE : JNI_FALSE))) {
        strError = "the platform layer's network switch is not reachable";
        return false;
    }
    std::string strReply;
    return CallControl("POST", "config", bOnline ? R"({"unreachable":false})" : R"({"unreachable":true})",
                       strReply, strError);
}

bool FlowOutside::QueueServerFaults(const std::string& strJson, std::string& strError) {
    std::string strReply;
    return CallControl("POST", "faults", strJson, strReply, strError);
}

bool FlowOutside::ReadServerData(Json::Value& data, std::string& strError) {
    std::string strReply;
    // The reply is parsed only after a 200, so strError tells either of the failed request or of
    // the unreadable JSON.
    return CallControl("GET", "data", "", strReply, strError) && ParseJson(strReply, data, strError);
}

// Ends the process as abruptly as a kill by the system, leaving behind the line to resume from.
// The file has to be written first, since nothing runs afterwards; if that fails, the process
// reports it and still ends.
void FlowOutside::KillAndResumeAt(const std::string& strOutDirectory, int nLine) {
    if (!WriteResumeFile(strOutDirectory, nLine)) std::fprintf(stderr, "flow: the resume file cannot be written\n");
    // SIGKILL runs no exit handlers, so output still buffered would be lost without these flushes.
    // The fallback status 137 is 128 + 9, what a shell reports for a process ended by signal 9.
    std::fflush(stdout);
    std::fflush(stderr);
    ::kill(::getpid(), SIGKILL);
    // SIGKILL cannot be caught; should it somehow not end the process, nothing more of it may run.
    ::_exit(137);
}
