package com.vek.qortravel.desktop;

import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.locks.LockSupport;

/**
 * What the beacon replay costs while a walk waits on a roll-call screen, run by hand after a build:
 *
 * <pre>
 * java -cp build/platform/platform.jar:build/platform/platform-bench.jar:/usr/share/java/gson.jar \
 *     com.vek.qortravel.desktop.BeaconReplayBench flows/idle-beacons.json [SECONDS] [--unpaced]
 * </pre>
 *
 * The scenario replays on the stepped clock a walk uses, moved in frames of 1/60 s at the wall
 * clock's pace (as the window's frames come; --unpaced: as fast as they go), each frame doing what
 * the flow player does: it writes its time into the block {@link FlowControl} shares, advances the
 * clock only when the block asks for it and takes the reports only when some wait. The reports go
 * to a sink that only counts them: the native side's part is bench/BridgeBench.cpp's. Printed for
 * every ten seconds of the scenario: the scanner thread's CPU per reading, the walk's per frame,
 * and how many frames called into the layer.
 */
public final class BeaconReplayBench {
    private static final double FRAME = 1.0 / 60;
    private static final int WINDOW_FRAMES = 600;
    private static final VarHandle DOUBLE_AT = MethodHandles.byteBufferViewVarHandle(double[].class,
            ByteOrder.nativeOrder());
    private static final VarHandle INT_AT = MethodHandles.byteBufferViewVarHandle(int[].class,
            ByteOrder.nativeOrder());

    private BeaconReplayBench() {}

    public static void main(String[] args) throws InterruptedException {
        Path scenario = Paths.get(args.length > 0 ? args[0] : "flows/idle-beacons.json");
        double seconds = args.length > 1 && !args[1].startsWith("--") ? Double.parseDouble(args[1]) : 60;
        boolean paced = !java.util.Arrays.asList(args).contains("--unpaced");
        ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        AtomicLong reports = new AtomicLong();
        FlowControl.useSteppedBeaconClock(0);
        ByteBuffer state = FlowControl.frameState();
        BeaconScanner scanner = new BeaconScanner();
        scanner.open(scenario, FlowControl.recording(text -> reports.incrementAndGet()));
        Thread replay = replayThread();
        System.out.printf("%s, %.0f s in frames of 1/60 s%s%n", scenario, seconds, paced ? " at the wall clock's pace"
                : ", unpaced");
        System.out.println("seconds  readings  scanner µs/reading  walk µs/frame (CPU, of it in the frame's look)"
                + "  frames that called");
        long frames = Math.round(seconds / FRAME);
        long nextFrame = System.nanoTime();
        long windowReports = 0, windowScanner = threads.getThreadCpuTime(replay.getId());
        long windowWalk = 0, windowWalkCpu = threads.getCurrentThreadCpuTime();
        int calls = 0;
        for (long frame = 1; frame <= frames; frame++) {
            if (paced) {
                nextFrame += (long) (FRAME * 1e9);
                LockSupport.parkNanos(nextFrame - System.nanoTime());
            }
            long walkStart = System.nanoTime();
            calls += frame(state, frame * FRAME);
            windowWalk += System.nanoTime() - walkStart;
            if (frame % WINDOW_FRAMES == 0) {
                long scannerNow = replay.isAlive() ? threads.getThreadCpuTime(replay.getId()) : windowScanner;
                long walkCpu = threads.getCurrentThreadCpuTime();
                long delivered = reports.get() - windowReports;
                System.out.printf("%7.0f  %8d  %18.1f  %16.1f  %24.1f  %18d%n", frame * FRAME, delivered,
                        delivered == 0 ? 0 : (scannerNow - windowScanner) / 1e3 / delivered,
                        (walkCpu - windowWalkCpu) / 1e3 / WINDOW_FRAMES, windowWalk / 1e3 / WINDOW_FRAMES, calls);
                windowReports = reports.get();
                windowScanner = scannerNow;
                windowWalk = 0;
                windowWalkCpu = walkCpu;
                calls = 0;
            }
        }
        scanner.close();
    }

    // One frame of the player's; 1 when it called into the layer.
    private static int frame(ByteBuffer state, double now) {
        int called = 0;
        DOUBLE_AT.setVolatile(state, FlowControl.FRAME_TIME, now);
        if (now >= (double) DOUBLE_AT.getVolatile(state, FlowControl.ADVANCE_FROM)) {
            FlowControl.advanceBeaconClock(now);
            called = 1;
        }
        if ((int) INT_AT.getVolatile(state, FlowControl.DELIVERIES_WAITING) != 0) {
            FlowControl.takeBeaconDeliveries();
            called = 1;
        }
        return called;
    }

    private static Thread replayThread() throws InterruptedException {
        for (int i = 0; i < 1000; i++) {
            for (Thread thread : Thread.getAllStackTraces().keySet()) {
                if (thread.getName().equals("qortravel-beacons")) return thread;
            }
            Thread.sleep(1);
        }
        throw new IllegalStateException("the scanner thread did not start");
    }
}
