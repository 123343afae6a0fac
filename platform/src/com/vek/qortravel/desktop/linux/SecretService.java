package com.vek.qortravel.desktop.linux;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;

/**
 * The key store's secret as one item of the desktop's Secret Service
 * (org.freedesktop.secrets on the session bus), found by two attributes: the
 * application and the data directory the key store belongs to. The work is
 * done by the platform layer's JNI library over libsecret; without it every answer is
 * {@link Status#UNAVAILABLE}. Nothing here prompts the user to unlock.
 */
public final class SecretService {
    public static final String APPLICATION = "com.vek.qortravel";

    /** The answers of the native part, in its numbering. */
    public enum Status {
        FOUND, NOT_FOUND, LOCKED, UNAVAILABLE;

        static Status of(int code) {
            Status[] all = values();
            return code >= 0 && code < all.length ? all[code] : UNAVAILABLE;
        }
    }

    /** A lookup's answer; the secret is set only when found, and the caller clears it after use. */
    public static final class Lookup {
        public final Status status;
        public final byte[] secret;

        Lookup(Status status, byte[] secret) {
            this.status = status;
            this.secret = secret;
        }
    }

    private SecretService() {}

    public static Lookup lookup(Path dataDirectory) {
        if (!NativeLibrary.load()) return new Lookup(Status.UNAVAILABLE, null);
        byte[][] secret = new byte[1][];
        Status status = Status.of(nativeLookup(utf8(APPLICATION), utf8(key(dataDirectory)), secret));
        return new Lookup(status, status == Status.FOUND ? secret[0] : null);
    }

    /** FOUND when the item is stored (replacing one with the same attributes), else why not. */
    public static Status store(Path dataDirectory, byte[] secret) {
        if (!NativeLibrary.load()) return Status.UNAVAILABLE;
        String label = "QorTravel key store (" + key(dataDirectory) + ")";
        return Status.of(nativeStore(utf8(APPLICATION), utf8(key(dataDirectory)), utf8(label), secret));
    }

    private static String key(Path dataDirectory) {
        return dataDirectory.toAbsolutePath().normalize().toString();
    }

    private static byte[] utf8(String text) {
        return text.getBytes(StandardCharsets.UTF_8);
    }

    private static native int nativeLookup(byte[] application, byte[] dataDirectory, byte[][] secret);

    private static native int nativeStore(byte[] application, byte[] dataDirectory, byte[] label, byte[] secret);
}
