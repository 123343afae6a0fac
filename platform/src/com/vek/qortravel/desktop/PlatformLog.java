package com.vek.qortravel.desktop;

/**
 * Warnings of the desktop platform layer, on standard error. The native file
 * logger is switched off at start-up, so the platform layer keeps its own
 * short trail for the person running the application. Callers never pass
 * secrets, key material or URLs here.
 */
public final class PlatformLog {
    private PlatformLog() {}

    public static void warn(String message) {
        System.err.println("[qortravel-platform] " + message);
    }
}
