package com.vek.qortravel.desktop;

import com.vek.qortravel.desktop.linux.Bluez;
import java.util.Locale;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Where the beacons come from, by the platform setting beacon_source: "bluez"
 * (the machine's Bluetooth through BlueZ), "trace" or "scenario" (a replay of
 * the file of that setting). Without the setting the replay of today holds: a
 * trace when one is set, else the scenario. An unknown value, and BlueZ where
 * the layer's Linux library cannot be loaded, fall back to that replay, each
 * said once in the console.
 */
public enum BeaconSource {
    BLUEZ,
    TRACE,
    SCENARIO,
    /** The replay without a setting: the trace when one is set, else the scenario. */
    REPLAY;

    public static final String SETTING = "beacon_source";

    private static final Set<String> WARNED = ConcurrentHashMap.newKeySet();

    public static BeaconSource of(Settings settings) {
        String value = settings.platformString(SETTING, "").trim().toLowerCase(Locale.ROOT);
        switch (value) {
            case "":
                return REPLAY;
            case "trace":
                return TRACE;
            case "scenario":
                return SCENARIO;
            case "bluez":
                return Bluez.available() ? BLUEZ : REPLAY;
            default:
                if (WARNED.add(value)) {
                    PlatformLog.warn("beacon_source \"" + value + "\" is not bluez, trace or scenario; the replay is used");
                }
                return REPLAY;
        }
    }
}
