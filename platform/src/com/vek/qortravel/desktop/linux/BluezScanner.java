package com.vek.qortravel.desktop.linux;

import com.vek.qortravel.desktop.BeaconReport;
import com.vek.qortravel.desktop.Callbacks;
import com.vek.qortravel.desktop.DistanceClassifier;
import com.vek.qortravel.desktop.PlatformLog;
import java.util.function.Consumer;

/**
 * The beacon scanner of a Linux machine with Bluetooth: opened, it starts
 * BlueZ's discovery and reports every iBeacon advertisement heard through
 * the same distance classifier and report text as a recorded trace's
 * readings, from its own thread; closed, or when the process ends, it stops
 * the discovery again.
 */
public final class BluezScanner {
    // How long one pump waits for the bus; a close wakes it at once, so this only bounds idling.
    private static final int PUMP_MS = 1000;
    private static final long JOIN_MS = 3000;
    // A bus that is not there (yet), or a lost connection, is tried again at this pace.
    private static final long REOPEN_MS = 1000;

    /** One opening's thread and what a close must reach of it. */
    private static final class Run {
        final Object lock = new Object();
        volatile boolean stopping;
        long scan;  // the open scan, 0 when none; under lock
        Thread thread;

        void stop() {
            synchronized (lock) {
                stopping = true;
                if (scan != 0) Bluez.wakeScan(scan);
                lock.notifyAll();
            }
        }
    }

    private Run running;  // under this
    private boolean hooked;

    /** Stops any earlier scan and starts hearing beacons, classifying them with a fresh classifier of that tuning. */
    public synchronized void open(DistanceClassifier.Tuning tuning, Consumer<BeaconReport> report) {
        close();
        hookShutdown();
        Run run = new Run();
        run.thread = new Thread(() -> hear(run, new DistanceClassifier(tuning), report), "qortravel-bluez");
        run.thread.setDaemon(true);
        running = run;
        run.thread.start();
    }

    /** Stops the discovery and waits for the thread; after it returns no further report is made. */
    public void close() {
        Run run;
        synchronized (this) {
            run = running;
            running = null;
        }
        if (run == null) return;
        run.stop();
        if (run.thread == Thread.currentThread()) return;
        try {
            run.thread.join(JOIN_MS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        if (run.thread.isAlive()) PlatformLog.warn("BlueZ scanner: the scanner thread did not end in time");
    }

    // The discovery is this process's to stop: BlueZ also stops it when the connection closes,
    // but only once the bus notices that the process is gone.
    private void hookShutdown() {
        if (hooked) return;
        hooked = true;
        Runtime.getRuntime().addShutdownHook(new Thread(this::close, "qortravel-bluez-stop"));
    }

    private static void hear(Run run, DistanceClassifier classifier, Consumer<BeaconReport> report) {
        long opened = System.nanoTime();
        BeaconReport.Maker reports = new BeaconReport.Maker();
        // Called from inside the pump; the report's own failures stay in Callbacks.
        Bluez.Readings sink = (beacon, rssi, measuredPower) -> {
            if (run.stopping) return;
            double seconds = (System.nanoTime() - opened) / 1e9;
            int power = measuredPower == 0 ? classifier.tuning().measuredPower() : measuredPower;
            int distance = classifier.classify(beacon, seconds, rssi, power).distanceClass();
            Callbacks.invoke("bcReturn", report, reports.of(beacon, rssi, distance));
        };
        boolean warned = false;
        while (!run.stopping) {
            long scan = Bluez.openScan();
            if (scan != 0) {
                pumpUntilClosed(run, scan, sink);
            } else if (!warned) {
                PlatformLog.warn("BlueZ scanner: no system bus; no beacons are heard");
                warned = true;
            }
            pause(run);
        }
    }

    private static void pumpUntilClosed(Run run, long scan, Bluez.Readings sink) {
        synchronized (run.lock) {
            if (!run.stopping) run.scan = scan;
        }
        boolean connected = true;
        while (!run.stopping && connected) connected = Bluez.pumpScan(scan, PUMP_MS, sink);
        synchronized (run.lock) {
            run.scan = 0;
        }
        Bluez.closeScan(scan);
    }

    private static void pause(Run run) {
        synchronized (run.lock) {
            if (run.stopping) return;
            try {
                run.lock.wait(REOPEN_MS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                run.stopping = true;
            }
        }
    }
}
