// The entry points of com.vek.qortravel.desktop.linux.Bluez and
// .NetworkManager. A scan is handed to Java as an opaque handle; only the
// scanner's own thread pumps and closes it, any thread may wake it.
#include <jni.h>

#include <memory>
#include <vector>

#include "BluezAdapter.h"
#include "BluezScan.h"
#include "NetworkManagerState.h"

using platformnative::BeaconReading;
using platformnative::BluezScan;

namespace {

constexpr jint kNoBus = -1;

// Reverses the cast in openScan; intptr_t bridges jlong and pointers of another width.
BluezScan* ScanOf(jlong nHandle) { return reinterpret_cast<BluezScan*>(static_cast<intptr_t>(nHandle)); }

// Hands each reading to sink.reading(String, int, int); false when Java threw.
bool Deliver(JNIEnv* pEnv, jobject sink, const std::vector<BeaconReading>& readings) {
    if (readings.empty()) return true;
    jclass sinkClass = pEnv->GetObjectClass(sink);
    jmethodID reading = pEnv->GetMethodID(sinkClass, "reading", "(Ljava/lang/String;II)V");
    // The method ID outlives this reference, since the sink itself keeps its class loaded.
    pEnv->DeleteLocalRef(sinkClass);
    if (!reading) return false;
    for (const BeaconReading& one : readings) {
        jstring id = pEnv->NewStringUTF(one.strId.c_str());
        if (!id) return false;
        pEnv->CallVoidMethod(sink, reading, id, jint(one.nRssi), jint(one.nMeasuredPower));
        // Freed each round so a long batch cannot fill the local reference table. JNI allows this
        // call even while an exception is pending, so it can precede the check.
        pEnv->DeleteLocalRef(id);
        // No further Java call may be made with an exception pending, so the remaining readings
        // are dropped.
        if (pEnv->ExceptionCheck()) return false;
    }
    return true;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_vek_qortravel_desktop_linux_Bluez_adapterStatus(JNIEnv*, jclass) {
    std::optional<platformnative::AdapterStatus> status = platformnative::QueryAdapterStatus();
    return status ? jint(*status) : kNoBus;
}

JNIEXPORT jlong JNICALL Java_com_vek_qortravel_desktop_linux_Bluez_openScan(JNIEnv*, jclass) {
    // Ownership passes to the Java handle until closeScan takes it back. A null scan becomes
    // handle 0, which the other entry points check for or tolerate.
    return static_cast<jlong>(reinterpret_cast<intptr_t>(BluezScan::Open().release()));
}

JNIEXPORT jboolean JNICALL Java_com_vek_qortravel_desktop_linux_Bluez_pumpScan(JNIEnv* pEnv, jclass, jlong nHandle,
                                                                               jint nTimeoutMs, jobject sink) {
    if (!nHandle || !sink) return JNI_FALSE;
    std::vector<BeaconReading> readings;
    bool bOpen = ScanOf(nHandle)->Pump(nTimeoutMs, readings);
    // Deliver stands first in the condition so that readings collected by the pump that ended the
    // scan still reach the sink.
    return Deliver(pEnv, sink, readings) && bOpen ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_desktop_linux_Bluez_wakeScan(JNIEnv*, jclass, jlong nHandle) {
    if (nHandle) ScanOf(nHandle)->Wake();
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_desktop_linux_Bluez_closeScan(JNIEnv*, jclass, jlong nHandle) {
    // Takes ownership back and destroys the scan on return; handle 0 does nothing. The handle
    // dangles afterwards, so no wakeScan may overlap or follow.
    std::unique_ptr<BluezScan> scan(ScanOf(nHandle));
}

JNIEXPORT jintArray JNICALL Java_com_vek_qortravel_desktop_linux_NetworkManager_readState(JNIEnv* pEnv, jclass) {
    std::optional<platformnative::NetworkState> state = platformnative::QueryNetworkState();
    if (!state) return nullptr;
    jintArray values = pEnv->NewIntArray(2);
    if (!values) return nullptr;
    // Java reads these by position, state first: {70, 4} is connected globally with full
    // connectivity.
    const jint pair[2] = {jint(state->nState), jint(state->nConnectivity)};
    pEnv->SetIntArrayRegion(values, 0, 2, pair);
    return values;
}

}  // extern "C"
