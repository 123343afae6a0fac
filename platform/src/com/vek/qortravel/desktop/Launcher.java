package com.vek.qortravel.desktop;

import com.vek.qortravel.MainActivity;
import java.io.File;
import java.io.IOException;
import java.nio.file.Path;

/**
 * Starts the application on a desktop the way the phone's activity does:
 * loads libqortravel.so (from java.library.path), tells it where logs go and
 * what the package is called, and then gives the main thread to the native
 * main loop, which owns the window and the frame loop until the application
 * ends.
 */
public final class Launcher {
    private Launcher() {}

    public static void main(String[] args) {
        try {
            prepare();
        } catch (UnsatisfiedLinkError e) {
            System.err.println("qortravel: cannot load libqortravel.so: " + e.getMessage());
            System.exit(1);
            return;
        } catch (IOException e) {
            System.err.println("qortravel: cannot create the log directory: " + e.getMessage());
            System.exit(1);
            return;
        }
        int status;
        try {
            status = nativeMain(args);
        } catch (UnsatisfiedLinkError e) {
            System.err.println("qortravel: libqortravel.so has no native main loop "
                    + "(Java_com_vek_qortravel_desktop_Launcher_nativeMain); nothing to run");
            System.exit(2);
            return;
        }
        // The platform threads are daemons, but the exit status must be the loop's.
        System.exit(status);
    }

    /**
     * Everything before the main loop: loads the library and hands it the
     * storage base (the data directory, ending with a separator, as a phone
     * reports its SD card; the native logger keeps its "log" folder there) and
     * the package name. Returns the data directory.
     */
    public static Path prepare() throws IOException {
        System.loadLibrary("qortravel");
        Path base = DataFiles.dataDirectory(Settings.load());
        MainActivity.logInit(base.toString() + File.separator);
        MainActivity.SetPackageName(MainActivity.PACKAGE_NAME);
        return base;
    }

    private static native int nativeMain(String[] args);
}
