package com.vek.qortravel.desktop;

import java.util.Arrays;
import java.util.Iterator;
import java.util.LinkedHashMap;
import java.util.Map;

/**
 * Turns a beacon's signal readings into the distance class its reports carry,
 * as a phone's platform does before it reports: 0 immediate, 1 near (within
 * the presence radius), 2 far. One reading is too noisy to decide a class (a
 * body between the phone and the tag takes 10 to 20 dB for a moment), so each
 * beacon's recent readings are smoothed first:
 *
 * <ol>
 * <li>the readings of the last {@code windowSeconds} (at most {@link #MAX_READINGS});</li>
 * <li>readings farther than {@code outlierDb} from their median are left out, the rest averaged;</li>
 * <li>a log-distance estimate from the beacon's measured power at 1 m:
 *     {@code metres = 10 ^ ((measuredPower - smoothed) / (10 * pathLossExponent))};</li>
 * <li>the class of that distance, with hysteresis: a beacon moves to a nearer class at once,
 *     to a farther one only when its smoothed signal is {@code hysteresisDb} below the
 *     boundary, so a signal hovering at a boundary does not change the class on every reading.</li>
 * </ol>
 *
 * <p>State is kept per beacon and bounded: at most {@link #MAX_READINGS} readings each, and a
 * beacon not heard for longer than the window is forgotten (it starts afresh when heard
 * again). A window of 0 classifies every reading by itself, without hysteresis.
 *
 * <p>Readings must come in time order; one instance serves one scanner thread.
 */
public final class DistanceClassifier {
    public static final int IMMEDIATE = 0;
    public static final int NEAR = 1;
    public static final int FAR = 2;
    /** Per beacon; at ten readings a second it holds a window of 12.8 s. */
    public static final int MAX_READINGS = 128;

    /** The classifier's settings; see {@link #fromSettings} for the keys and the README for the defaults. */
    public record Tuning(double windowSeconds, double outlierDb, int measuredPower, double pathLossExponent,
            double immediateRadius, double presenceRadius, double hysteresisDb) {
        public static final double WINDOW_SECONDS = 8;
        public static final double OUTLIER_DB = 10;
        public static final int MEASURED_POWER = -78;
        public static final double PATH_LOSS_EXPONENT = 3;
        public static final double IMMEDIATE_RADIUS = 0.5;
        public static final double PRESENCE_RADIUS = 5;
        public static final double HYSTERESIS_DB = 6;

        public static Tuning defaults() {
            return new Tuning(WINDOW_SECONDS, OUTLIER_DB, MEASURED_POWER, PATH_LOSS_EXPONENT, IMMEDIATE_RADIUS,
                    PRESENCE_RADIUS, HYSTERESIS_DB);
        }

        /** The platform section's beacon_* settings; a missing, malformed or out-of-range value keeps its default. */
        public static Tuning fromSettings(Settings settings) {
            double window = atLeast(settings.platformDouble("beacon_window_seconds", WINDOW_SECONDS), 0, WINDOW_SECONDS);
            double outlier = atLeast(settings.platformDouble("beacon_outlier_db", OUTLIER_DB), 0, OUTLIER_DB);
            int power = settings.platformInt("beacon_measured_power", MEASURED_POWER);
            double exponent = above(settings.platformDouble("beacon_path_loss_exponent", PATH_LOSS_EXPONENT), 0,
                    PATH_LOSS_EXPONENT);
            double immediate = above(settings.platformDouble("beacon_immediate_radius_m", IMMEDIATE_RADIUS), 0,
                    IMMEDIATE_RADIUS);
            double presence = above(settings.platformDouble("beacon_presence_radius_m", PRESENCE_RADIUS), 0,
                    PRESENCE_RADIUS);
            double hysteresis = atLeast(settings.platformDouble("beacon_hysteresis_db", HYSTERESIS_DB), 0,
                    HYSTERESIS_DB);
            return new Tuning(window, outlier, power, exponent, Math.min(immediate, presence), presence, hysteresis);
        }

        private static double atLeast(double value, double least, double fallback) {
            return value >= least && Double.isFinite(value) ? value : fallback;
        }

        private static double above(double value, double least, double fallback) {
            return value > least && Double.isFinite(value) ? value : fallback;
        }
    }

    /** What one reading gave: the smoothed signal (whole dBm), the distance estimate and the class. */
    public record Estimate(int rssi, double metres, int distanceClass) {}

    private final Tuning tuning;
    // Least recently heard first, so forgetting looks only at the head.
    private final LinkedHashMap<String, Track> tracks = new LinkedHashMap<>(16, 0.75f, true);
    // Scratch space for the median; one scanner thread uses an instance.
    private final int[] sorted = new int[MAX_READINGS];

    public DistanceClassifier(Tuning tuning) {
        this.tuning = tuning;
    }

    public Tuning tuning() {
        return tuning;
    }

    /** One reading of a beacon whose measured power is the setting's. */
    public Estimate classify(String beacon, double seconds, int rssi) {
        return classify(beacon, seconds, rssi, tuning.measuredPower());
    }

    /** One reading at {@code seconds} (the scanner's time) with the beacon's own measured power at 1 m. */
    public Estimate classify(String beacon, double seconds, int rssi, int measuredPower) {
        forgetSilentBefore(seconds);
        Track track = tracks.get(beacon);
        if (track == null) {
            track = new Track();
            tracks.put(beacon, track);
        }
        track.add(seconds, rssi, tuning.windowSeconds());
        double smoothed = smoothed(track);
        double metres = Math.pow(10, (measuredPower - smoothed) / (10 * tuning.pathLossExponent()));
        track.distanceClass = nextClass(track.distanceClass, smoothed, measuredPower);
        return new Estimate((int) Math.round(smoothed), metres, track.distanceClass);
    }

    /** Beacons whose state is kept: those heard within the window of the latest reading. */
    public int trackedBeacons() {
        return tracks.size();
    }

    private void forgetSilentBefore(double seconds) {
        double oldest = seconds - tuning.windowSeconds();
        Iterator<Map.Entry<String, Track>> it = tracks.entrySet().iterator();
        while (it.hasNext()) {
            if (it.next().getValue().lastHeard() >= oldest) return;
            it.remove();
        }
    }

    // The mean of the readings within outlierDb of their median.
    private double smoothed(Track track) {
        int count = track.copyRssi(sorted);
        Arrays.sort(sorted, 0, count);
        double median = (count % 2 == 1) ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2.0;
        long sum = 0;
        int kept = 0;
        for (int i = 0; i < count; i++) {
            if (Math.abs(sorted[i] - median) <= tuning.outlierDb()) {
                sum += sorted[i];
                kept++;
            }
        }
        return kept == 0 ? median : (double) sum / kept;
    }

    private int nextClass(int previous, double smoothed, int measuredPower) {
        int plain = classOf(smoothed, measuredPower);
        if (previous < 0 || plain <= previous) return plain;
        // Farther only by as much as the signal is below the boundary by more than the hysteresis.
        return Math.max(previous, classOf(smoothed + tuning.hysteresisDb(), measuredPower));
    }

    private int classOf(double smoothed, int measuredPower) {
        if (smoothed >= signalAt(tuning.immediateRadius(), measuredPower)) return IMMEDIATE;
        if (smoothed >= signalAt(tuning.presenceRadius(), measuredPower)) return NEAR;
        return FAR;
    }

    // The signal the log-distance model expects at that distance.
    private double signalAt(double metres, int measuredPower) {
        return measuredPower - 10 * tuning.pathLossExponent() * Math.log10(metres);
    }

    /**
     * One beacon's recent readings, a ring of times (milliseconds after the beacon was first
     * heard, so a day's replay fits an int) and signal strengths (dBm fit a byte).
     */
    private static final class Track {
        private final int[] millis = new int[MAX_READINGS];
        private final byte[] rssi = new byte[MAX_READINGS];
        private double origin = Double.NaN;
        private int first;
        private int count;
        int distanceClass = -1;  // none yet

        void add(double seconds, int reading, double windowSeconds) {
            if (Double.isNaN(origin)) origin = seconds;
            int now = toMillis(seconds);
            int oldest = toMillis(seconds - windowSeconds);
            while (count > 0 && millis[first] < oldest) drop();
            if (count == MAX_READINGS) drop();
            int slot = (first + count) % MAX_READINGS;
            millis[slot] = now;
            rssi[slot] = (byte) Math.max(Byte.MIN_VALUE, Math.min(Byte.MAX_VALUE, reading));
            count++;
        }

        double lastHeard() {
            return origin + millis[(first + count - 1) % MAX_READINGS] / 1000.0;
        }

        int copyRssi(int[] out) {
            for (int i = 0; i < count; i++) out[i] = rssi[(first + i) % MAX_READINGS];
            return count;
        }

        private void drop() {
            first = (first + 1) % MAX_READINGS;
            count--;
        }

        private int toMillis(double seconds) {
            double value = Math.rint((seconds - origin) * 1000);
            return (int) Math.max(Integer.MIN_VALUE, Math.min(Integer.MAX_VALUE, value));
        }
    }
}
