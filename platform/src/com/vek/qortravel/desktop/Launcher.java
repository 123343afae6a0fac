package com.vek.qortravel.desktop;

import com.vek.qortravel.MainActivity;
import java.io.File;
import java.io.IOException;
import java.nio.file.Path;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * Starts the application on a desktop the way the phone's activity does:
 * loads libqortravel.so (from java.library.path), tells it where logs go and
 * what the package is called, and then gives the main thread to the native
 * main loop, which owns the window and the frame loop until the application
 * ends.
 */
public final class Launcher {
    // Bounds the wait for the window to close when the process is asked to end: a loop held up
    // by a blocking call must not hold up a session's logout for good (run-app's own wait is 5 s).
    private static final long END_WAIT_MS = 3000;
    private static final CountDownLatch LOOP_ENDED = new CountDownLatch(1);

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
        Runtime.getRuntime().addShutdownHook(new Thread(Launcher::endTheLoop, "qortravel-end"));
        int status;
        try {
            status = nativeMain(args);
        } catch (UnsatisfiedLinkError e) {
            System.err.println("qortravel: libqortravel.so has no native main loop "
                    + "(Java_com_vek_qortravel_desktop_Launcher_nativeMain); nothing to run");
            System.exit(2);
            return;
        } finally {
            LOOP_ENDED.countDown();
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

    /**
     * A shutdown hook: when the process is asked to end from outside (SIGTERM, SIGINT, SIGHUP, as
     * a desktop session ends), the window closes as by its close button and the loop returns
     * before the JVM exits. Exiting under a running loop would tear down the library's objects
     * while a frame still uses them.
     */
    private static void endTheLoop() {
        if (LOOP_ENDED.getCount() == 0) return;
        try {
            if (nativeRequestEnd()) LOOP_ENDED.await(END_WAIT_MS, TimeUnit.MILLISECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        } catch (UnsatisfiedLinkError e) {
            // A library without it: the process ends as it always did.
        }
    }

    private static native int nativeMain(String[] args);

    /** Asks the open window to close at its next frame; false when no window is open. */
    private static native boolean nativeRequestEnd();
}
