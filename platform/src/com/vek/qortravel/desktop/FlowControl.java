package com.vek.qortravel.desktop;

import com.google.gson.stream.JsonWriter;
import java.io.IOException;
import java.io.StringWriter;
import java.io.UncheckedIOException;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.function.Consumer;

/**
 * What a scripted walk through the application moves on the platform side:
 * the beacon replay's clock (stepped with the application's own), the
 * scenario the scanner replays from its next opening, the reports it handed
 * to the native side (kept for the walk to look at) and the device's network.
 * Every method is static and thread-safe; the native side calls them from its
 * main thread, the scanner records from its own.
 *
 * <p>A walk looks at the replay and the record every frame, and in most frames
 * there is nothing to do; it learns that from a block of memory it shares with
 * this class ({@link #frameState}), without a call into the JVM:
 * <pre>
 * offset  type    written by  what
 *   0     double  the walk    the application's time at its last frame
 *   8     double  this class  from that time on the walk must call advanceBeaconClock
 *                             (-infinity: every frame; +infinity: no replay to move)
 *  16     int     this class  1 while reports wait to be taken
 * </pre>
 * in the machine's byte order, each value read and written whole (volatile).
 */
public final class FlowControl {
    /** Reports kept between two looks; the oldest go first, so a walk that never looks costs nothing more. */
    public static final int MAX_DELIVERIES = 4096;

    static final int FRAME_TIME = 0;
    static final int ADVANCE_FROM = 8;
    static final int DELIVERIES_WAITING = 16;
    private static final int FRAME_STATE_BYTES = 24;

    private static final VarHandle DOUBLE_AT = MethodHandles.byteBufferViewVarHandle(double[].class,
            ByteOrder.nativeOrder());
    private static final VarHandle INT_AT = MethodHandles.byteBufferViewVarHandle(int[].class,
            ByteOrder.nativeOrder());
    // Aligned, as a volatile access needs; direct, so the walk reaches it by its address.
    private static final ByteBuffer FRAME_STATE =
            ByteBuffer.allocateDirect(FRAME_STATE_BYTES + 8).alignedSlice(8).order(ByteOrder.nativeOrder());

    // The reports kept, in a ring of parallel arrays, under LOCK: a delivery makes no garbage.
    private static final Object LOCK = new Object();
    private static final double[] DELIVERED_AT = new double[MAX_DELIVERIES];
    private static final String[] DELIVERED_BEACON = new String[MAX_DELIVERIES];
    private static final int[] DELIVERED_DIST = new int[MAX_DELIVERIES];
    private static int oldest;
    private static int kept;
    // Guards which clock the shared block speaks for.
    private static final Object CLOCK_LOCK = new Object();
    private static volatile SteppedReplayClock steppedClock;
    private static volatile Path scenario;
    private static volatile boolean deviceOffline;

    static {
        forgetFrames();
        INT_AT.setVolatile(FRAME_STATE, DELIVERIES_WAITING, 0);
    }

    private static final SteppedReplayClock.FrameLink FRAME_LINK = new SteppedReplayClock.FrameLink() {
        @Override
        public double frameTime() {
            return (double) DOUBLE_AT.getVolatile(FRAME_STATE, FRAME_TIME);
        }

        @Override
        public void advanceNeededFrom(SteppedReplayClock clock, double seconds) {
            // A clock a later walk replaced is advanced no more; it has no say.
            synchronized (CLOCK_LOCK) {
                if (clock == steppedClock) DOUBLE_AT.setVolatile(FRAME_STATE, ADVANCE_FROM, seconds);
            }
        }
    };

    private FlowControl() {}

    /** The block of memory shared with the walk (see the class's description). */
    public static ByteBuffer frameState() {
        return FRAME_STATE;
    }

    /**
     * Replays opened from now on run on a clock that moves only with {@link #advanceBeaconClock}
     * and with the frames the walk writes into the shared block.
     */
    public static void useSteppedBeaconClock(double now) {
        SteppedReplayClock clock = new SteppedReplayClock(now, FRAME_LINK);
        synchronized (CLOCK_LOCK) {
            steppedClock = clock;
            // It starts at its own time, and no replay runs on it yet.
            forgetFrames();
        }
        BeaconScanner.useClock(clock);
    }

    /** Moves the stepped clock and returns once every replay has delivered what was due; false without one. */
    public static boolean advanceBeaconClock(double now) {
        SteppedReplayClock clock = steppedClock;
        if (clock == null) return false;
        try {
            clock.advanceTo(now);
            return true;
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return false;
        }
    }

    /** The scenario file the scanner replays from its next opening on, in place of the settings file's. */
    public static void useBeaconScenario(String path) {
        scenario = path == null || path.isEmpty() ? null : Paths.get(path).toAbsolutePath();
    }

    /** The scenario a walk chose, or null: the settings file decides. */
    public static Path beaconScenario() {
        return scenario;
    }

    /** The report consumer the scanner hands each report to: it keeps the report, then passes its text on. */
    public static Consumer<BeaconReport> recording(Consumer<String> report) {
        return delivered -> {
            record(delivered);
            report.accept(delivered.text());
        };
    }

    static void record(BeaconReport report) {
        SteppedReplayClock clock = steppedClock;
        double t = clock != null ? clock.now() : System.currentTimeMillis() / 1000.0;
        synchronized (LOCK) {
            int slot = (oldest + kept) % MAX_DELIVERIES;
            if (kept == MAX_DELIVERIES) oldest = (oldest + 1) % MAX_DELIVERIES;
            else kept++;
            DELIVERED_AT[slot] = t;
            DELIVERED_BEACON[slot] = report.beacon();
            DELIVERED_DIST[slot] = report.dist();
            INT_AT.setVolatile(FRAME_STATE, DELIVERIES_WAITING, 1);
        }
    }

    /** Whether reports wait to be taken (also in the shared block, where a walk looks every frame). */
    public static boolean beaconDeliveriesWaiting() {
        synchronized (LOCK) {
            return kept > 0;
        }
    }

    /** Every report kept since the last call, oldest first: a JSON array of {"t","uuid","dist"}. */
    public static String takeBeaconDeliveries() {
        StringWriter text = new StringWriter();
        try (JsonWriter writer = new JsonWriter(text)) {
            writer.beginArray();
            synchronized (LOCK) {
                for (int i = 0; i < kept; i++) {
                    int slot = (oldest + i) % MAX_DELIVERIES;
                    writer.beginObject().name("t").value(DELIVERED_AT[slot]).name("uuid").value(DELIVERED_BEACON[slot])
                            .name("dist").value(DELIVERED_DIST[slot]).endObject();
                }
                forgetKept();
            }
            writer.endArray();
        } catch (IOException e) {
            throw new UncheckedIOException(e);  // a StringWriter does not fail
        }
        return text.toString();
    }

    /** The device's network: offline, the platform reports no internet whatever the host would answer. */
    public static void setDeviceOnline(boolean online) {
        deviceOffline = !online;
    }

    public static boolean deviceOffline() {
        return deviceOffline;
    }

    /** Back to the state of a fresh process (tests). */
    public static void reset() {
        synchronized (CLOCK_LOCK) {
            steppedClock = null;
            forgetFrames();
        }
        BeaconScanner.useClock(null);
        scenario = null;
        deviceOffline = false;
        synchronized (LOCK) {
            forgetKept();
        }
    }

    // No frame of a walk seen, and no replay to move.
    private static void forgetFrames() {
        DOUBLE_AT.setVolatile(FRAME_STATE, FRAME_TIME, Double.NEGATIVE_INFINITY);
        DOUBLE_AT.setVolatile(FRAME_STATE, ADVANCE_FROM, Double.POSITIVE_INFINITY);
    }

    // Under LOCK; the beacons' texts go with the reports.
    private static void forgetKept() {
        for (int i = 0; i < kept; i++) DELIVERED_BEACON[(oldest + i) % MAX_DELIVERIES] = null;
        oldest = 0;
        kept = 0;
        INT_AT.setVolatile(FRAME_STATE, DELIVERIES_WAITING, 0);
    }
}
