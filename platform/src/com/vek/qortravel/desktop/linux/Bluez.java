package com.vek.qortravel.desktop.linux;

/**
 * BlueZ, the Linux Bluetooth service, on the system bus (its address from
 * DBUS_SYSTEM_BUS_ADDRESS when set): the default adapter's state, and a scan
 * that hears every advertisement of the iBeacons around.
 */
public final class Bluez {
    /** The phone's Bluetooth statuses, as the bridge reads them. */
    public static final int READY = 0;
    public static final int OFF = 1;
    public static final int NOT_SUPPORTED = 2;

    private static final int NO_BUS = -1;

    /** One advertisement heard: the beacon as uuid:major:minor, its strength and its signal at 1 m (dBm). */
    public interface Readings {
        void reading(String beacon, int rssi, int measuredPower);
    }

    private Bluez() {}

    /** Whether the layer's library is there to reach BlueZ at all. */
    public static boolean available() {
        return NativeLibrary.load();
    }

    /** The default adapter's state: none (or no BlueZ, or no system bus) is "not supported". */
    public static int status() {
        if (!available()) return NOT_SUPPORTED;
        int status = adapterStatus();
        return status == NO_BUS ? NOT_SUPPORTED : status;
    }

    /** A scan with discovery started (or to start when an adapter comes on); 0 without a system bus. */
    static native long openScan();

    /**
     * Hands the readings that arrived to the sink, waiting at most timeoutMs for the first; false
     * once the bus connection is gone. Only the thread that opened the scan pumps it.
     */
    static native boolean pumpScan(long scan, int timeoutMs, Readings sink);

    /** Ends a pump's wait at once; any thread, while the scan is open. */
    static native void wakeScan(long scan);

    /** Stops the discovery the scan started and closes it. */
    static native void closeScan(long scan);

    private static native int adapterStatus();
}
