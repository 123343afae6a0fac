package com.vek.qortravel.desktop;

import com.vek.qortravel.MainActivity;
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
     * Everything before the main loop: loads the library and hands it the log
     * base directory (created) and the package name. Returns the log directory.
     */
    public static Path prepare() throws IOException {
        System.loadLibrary("qortravel");
        Path logs = DataFiles.logDirectory(Settings.load());
        MainActivity.logInit(logs.toString());
        MainActivity.SetPackageName(MainActivity.PACKAGE_NAME);
        return logs;
    }

    private static native int nativeMain(String[] args);
}
