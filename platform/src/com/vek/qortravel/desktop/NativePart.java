package com.vek.qortravel.desktop;

import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * The native part of the platform layer (libqortravel_platform_native.so),
 * through which the Linux services are reached. It is looked for beside
 * platform.jar, where the build puts it, and then on the library path. A
 * machine without it, or without the libraries it needs, runs the layer as
 * before: the services are not used, and one console line says so.
 */
public final class NativePart {
    private static final String LIBRARY = "qortravel_platform_native";
    private static final Object LOCK = new Object();
    private static Boolean loaded;

    private NativePart() {}

    /** True once the native part is loaded; the first call loads it. */
    public static boolean available() {
        synchronized (LOCK) {
            if (loaded == null) loaded = load();
            return loaded;
        }
    }

    private static boolean load() {
        try {
            Path beside = besideJar();
            if (beside != null && Files.isRegularFile(beside)) {
                System.load(beside.toString());
            } else {
                System.loadLibrary(LIBRARY);
            }
            return true;
        } catch (UnsatisfiedLinkError | SecurityException e) {
            PlatformLog.warn("the native part of the platform layer is not loaded (" + e.getClass().getSimpleName()
                    + "); the desktop services on D-Bus are not used");
            return false;
        }
    }

    private static Path besideJar() {
        try {
            Path jar = Paths.get(NativePart.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            Path folder = Files.isDirectory(jar) ? jar : jar.getParent();
            return folder == null ? null : folder.resolve(System.mapLibraryName(LIBRARY));
        } catch (URISyntaxException | RuntimeException e) {
            return null;
        }
    }
}
