package com.vek.qortravel.desktop.linux;

/** NetworkManager's overall state, on the system bus, where it runs. */
public final class NetworkManager {
    // NMState values that mean no network at all.
    private static final int ASLEEP = 10;
    private static final int DISCONNECTED = 20;

    private NetworkManager() {}

    /**
     * True when NetworkManager runs and says the machine has no network at all (asleep or
     * disconnected). False in every other state, and where it does not run.
     */
    public static boolean reportsNoNetwork() {
        if (!NativeLibrary.load()) return false;
        int[] state = readState();
        return state != null && (state[0] == ASLEEP || state[0] == DISCONNECTED);
    }

    /** {State, Connectivity}, or null without a system bus or without NetworkManager. */
    private static native int[] readState();
}
