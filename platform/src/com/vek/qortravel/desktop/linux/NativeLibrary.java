package com.vek.qortravel.desktop.linux;

import com.vek.qortravel.desktop.PlatformLog;
import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * The platform layer's own JNI library, libqortravel_platform_native.so: what
 * a Linux machine offers over D-Bus. It is looked for where the system
 * property qortravel.platform_native points, else beside platform.jar, else
 * on java.library.path. Loaded on first use, once; when it cannot be, the
 * layer goes on as before and says so in one console line.
 */
public final class NativeLibrary {
    public static final String PROPERTY = "qortravel.platform_native";
    static final String NAME = "qortravel_platform_native";

    private static Boolean loaded;

    private NativeLibrary() {}

    public static synchronized boolean load() {
        if (loaded == null) loaded = tryLoad();
        return loaded;
    }

    private static boolean tryLoad() {
        try {
            Path file = location();
            if (file != null) System.load(file.toString());
            else System.loadLibrary(NAME);
            return true;
        } catch (UnsatisfiedLinkError | SecurityException e) {
            PlatformLog.warn("Linux services (BlueZ, NetworkManager, Secret Service) not used: " + NAME + " cannot be loaded ("
                    + e.getMessage() + ")");
            return false;
        }
    }

    private static Path location() {
        String chosen = System.getProperty(PROPERTY);
        if (chosen != null && !chosen.isEmpty()) return Paths.get(chosen).toAbsolutePath();
        try {
            Path jar = Paths.get(NativeLibrary.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            Path beside = jar.resolveSibling(System.mapLibraryName(NAME));
            return Files.isRegularFile(beside) ? beside : null;
        } catch (URISyntaxException | RuntimeException e) {
            return null;
        }
    }
}
