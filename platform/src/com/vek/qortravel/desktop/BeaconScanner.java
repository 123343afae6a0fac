package com.vek.qortravel.desktop;

import com.google.gson.JsonArray;
import com.google.gson.JsonElement;
import com.google.gson.JsonObject;
import com.google.gson.JsonParser;
import com.google.gson.JsonPrimitive;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.function.Consumer;
import java.util.function.Supplier;

/**
 * The desktop's beacon scanner. A desktop has no beacons to hear, so once
 * opened it replays a file, handing the native side one report
 * {"uuid":…,"rssi":…,"dist":…} at a time from the scanner's own thread, as the
 * phone's scanner does. Without a file it reports nothing. Two kinds of file:
 *
 * <ul>
 * <li>a recorded trace ({@link BeaconTrace}): signal readings without a distance
 *     class. Each reading becomes one report at its time, with its own strength,
 *     as a phone's scan callback gives it, and the class the
 *     {@link DistanceClassifier} makes of that beacon's readings so far; silence
 *     between readings is silence.</li>
 * <li>a scenario: a timeline of sightings that name their class themselves.</li>
 * </ul>
 *
 * <p>Scenario file (JSON), either an array of sightings or an object:
 * <pre>
 * {
 *   "loop": true,        // optional, default false: start over after the last sighting
 *   "period": 10,        // optional: seconds per round when looping (more than the last "t",
 *                        // at least 0.01); default last "t" + 1
 *   "reports": [
 *     {"t": 0,   "uuid": "fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1", "rssi": -60, "dist": 1},
 *     {"t": 1.5, "uuid": "FDA50693-A4E2-4FB1-AFCF-C6EB07647825:10001:2", "rssi": -75, "dist": 2}
 *   ]
 * }
 * </pre>
 * "t" is seconds since the scanner opened (fractions allowed); "uuid" is the
 * beacon identifier in the uuid:major:minor form the roll-call screen
 * registers (any case); "rssi" and "dist" are integers (dBm and the distance
 * class: 0 and 1 count as near). A sighting that lacks one of them is skipped.
 *
 * <p>Time comes from a {@link ReplayClock}: the system's, unless a test set its own.
 */
public final class BeaconScanner {
    // Bounds the wait for the scanner thread when closing: the thread may be inside the native
    // report call, and a native side that closed while holding the lock that call needs must not
    // hang for good. No report is made after the stop flag is seen.
    private static final long JOIN_MS = 2000;
    private static final double MIN_PERIOD = 0.01;

    record Sighting(double t, String uuid, int rssi, int dist) {}

    record Scenario(List<Sighting> sightings, boolean loop, double period) {}

    /** What one replay delivers: entries in time order, each made into its report when its time comes. */
    private interface Playback {
        int size();

        double timeOf(int index);

        BeaconReport reportOf(int index);

        boolean loop();

        double period();
    }

    // A sighting's report never changes: each is made once, when the file is read.
    private record ScenarioPlayback(Scenario scenario, BeaconReport[] reports) implements Playback {
        ScenarioPlayback(Scenario scenario) {
            this(scenario, reportsOf(scenario.sightings()));
        }

        private static BeaconReport[] reportsOf(List<Sighting> sightings) {
            BeaconReport.Maker maker = new BeaconReport.Maker();
            BeaconReport[] reports = new BeaconReport[sightings.size()];
            for (int i = 0; i < reports.length; i++) {
                Sighting sighting = sightings.get(i);
                reports[i] = maker.of(sighting.uuid(), sighting.rssi(), sighting.dist());
            }
            return reports;
        }

        @Override
        public int size() {
            return reports.length;
        }

        @Override
        public double timeOf(int index) {
            return scenario.sightings().get(index).t();
        }

        @Override
        public BeaconReport reportOf(int index) {
            return reports[index];
        }

        @Override
        public boolean loop() {
            return scenario.loop();
        }

        @Override
        public double period() {
            return scenario.period();
        }
    }

    // A reading's class depends on the beacon's readings before it, so it is made at delivery, in order.
    private record TracePlayback(List<BeaconTrace.Reading> readings, DistanceClassifier classifier,
            BeaconReport.Maker maker) implements Playback {
        @Override
        public int size() {
            return readings.size();
        }

        @Override
        public double timeOf(int index) {
            return readings.get(index).t();
        }

        @Override
        public BeaconReport reportOf(int index) {
            BeaconTrace.Reading reading = readings.get(index);
            int power = reading.measuredPower() == BeaconTrace.NO_MEASURED_POWER
                    ? classifier.tuning().measuredPower() : reading.measuredPower();
            DistanceClassifier.Estimate estimate =
                    classifier.classify(reading.beacon(), reading.t(), reading.rssi(), power);
            // The reading's own strength: the native side's scan threshold then sees what was heard,
            // and only the class carries the smoothing.
            return maker.of(reading.beacon(), reading.rssi(), estimate.distanceClass());
        }

        @Override
        public boolean loop() {
            return false;
        }

        @Override
        public double period() {
            return 0;
        }
    }

    private static volatile ReplayClock clock = ReplayClock.SYSTEM;

    // "control" orders openings and closings among themselves; "lock" only guards the two fields,
    // so the scanner thread can look at them while a closing waits for it.
    private final Object control = new Object();
    private final Object lock = new Object();
    private Thread thread;
    private CountDownLatch stop;
    private ReplayClock threadClock;  // the clock the running replay waits on

    /**
     * The clock of the replays opened from now on; null puts the system's back. A test
     * seam: a stepped clock lets a test replay a long recording frame by frame.
     */
    public static void useClock(ReplayClock replayClock) {
        clock = replayClock == null ? ReplayClock.SYSTEM : replayClock;
    }

    /** Stops any earlier replay and starts replaying the scenario file (null: nothing is reported). */
    public void open(Path scenarioFile, Consumer<BeaconReport> report) {
        start(() -> loadScenario(scenarioFile), report);
    }

    /**
     * Stops any earlier replay and starts replaying the recorded trace (null: nothing is
     * reported), classifying each beacon's readings with a fresh classifier of that tuning.
     */
    public void openTrace(Path traceFile, DistanceClassifier.Tuning tuning, Consumer<BeaconReport> report) {
        start(() -> loadTrace(traceFile, tuning), report);
    }

    // The loader runs on the scanner thread, so a long file does not hold up the caller; null: nothing to replay.
    private void start(Supplier<Playback> loader, Consumer<BeaconReport> report) {
        synchronized (control) {
            close();
            CountDownLatch stopSignal = new CountDownLatch(1);
            ReplayClock replayClock = clock;
            replayClock.replayStarted();
            Thread replay = new Thread(() -> {
                try {
                    Playback playback = loader.get();
                    if (playback != null) replay(playback, replayClock, report, stopSignal);
                } finally {
                    replayClock.replayEnded();
                }
            }, "qortravel-beacons");
            replay.setDaemon(true);
            synchronized (lock) {
                thread = replay;
                stop = stopSignal;
                threadClock = replayClock;
            }
            replay.start();
        }
    }

    /** Stops the replay and waits for its thread; after it returns no further report is made. */
    public void close() {
        synchronized (lock) {
            // Closed from inside a report (the scanner's own thread): it cannot wait for itself.
            if (thread == Thread.currentThread()) {
                stop.countDown();
                thread = null;
                stop = null;
                threadClock = null;
                return;
            }
        }
        synchronized (control) {
            Thread running;
            CountDownLatch stopSignal;
            ReplayClock runningClock;
            synchronized (lock) {
                running = thread;
                stopSignal = stop;
                runningClock = threadClock;
                thread = null;
                stop = null;
                threadClock = null;
            }
            if (running == null) return;
            stopSignal.countDown();
            runningClock.stopping();
            try {
                running.join(JOIN_MS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            if (running.isAlive()) PlatformLog.warn("beacon scanner: the scanner thread did not end in time");
        }
    }

    public boolean isRunning() {
        synchronized (lock) {
            return thread != null && thread.isAlive();
        }
    }

    static Scenario parse(String text) {
        JsonElement root = JsonParser.parseString(text);
        JsonArray entries;
        boolean loop = false;
        double period = Double.NaN;
        if (root.isJsonArray()) {
            entries = root.getAsJsonArray();
        } else if (root.isJsonObject()) {
            JsonObject object = root.getAsJsonObject();
            JsonElement list = object.get("reports");
            entries = list != null && list.isJsonArray() ? list.getAsJsonArray() : new JsonArray();
            JsonElement loopValue = object.get("loop");
            loop = loopValue != null && loopValue.isJsonPrimitive() && loopValue.getAsJsonPrimitive().isBoolean()
                    && loopValue.getAsBoolean();
            JsonElement periodValue = object.get("period");
            if (isNumber(periodValue)) period = periodValue.getAsDouble();
        } else {
            entries = new JsonArray();
        }
        List<Sighting> sightings = new ArrayList<>();
        int skipped = 0;
        for (JsonElement entry : entries) {
            Sighting sighting = sighting(entry);
            if (sighting == null) skipped++;
            else sightings.add(sighting);
        }
        if (skipped > 0) PlatformLog.warn("beacon scenario: " + skipped + " malformed sighting(s) skipped");
        // A stable sort keeps sightings of one instant in the order the file gives them.
        Collections.sort(sightings, Comparator.comparingDouble(Sighting::t));
        double last = sightings.isEmpty() ? 0 : sightings.get(sightings.size() - 1).t();
        if (!(period > last)) period = last + 1;
        // A looping scenario of a few sightings must not turn into a busy loop of reports.
        period = Math.max(period, MIN_PERIOD);
        return new Scenario(Collections.unmodifiableList(sightings), loop, period);
    }

    private static Sighting sighting(JsonElement entry) {
        if (entry == null || !entry.isJsonObject()) return null;
        JsonObject object = entry.getAsJsonObject();
        JsonElement t = object.get("t");
        JsonElement uuid = object.get("uuid");
        JsonElement rssi = object.get("rssi");
        JsonElement dist = object.get("dist");
        if (!isNumber(t) || uuid == null || !uuid.isJsonPrimitive() || !uuid.getAsJsonPrimitive().isString()
                || !isInteger(rssi) || !isInteger(dist)) {
            return null;
        }
        double at = t.getAsDouble();
        if (!(at >= 0) || Double.isInfinite(at)) return null;
        return new Sighting(at, uuid.getAsString(), rssi.getAsInt(), dist.getAsInt());
    }

    private static boolean isNumber(JsonElement value) {
        return value != null && value.isJsonPrimitive() && ((JsonPrimitive) value).isNumber();
    }

    private static boolean isInteger(JsonElement value) {
        if (!isNumber(value)) return false;
        try {
            value.getAsBigDecimal().intValueExact();
            return true;
        } catch (ArithmeticException | NumberFormatException e) {
            return false;
        }
    }

    private static Playback loadScenario(Path file) {
        if (file == null) return null;
        Scenario scenario;
        try {
            scenario = parse(Files.readString(file, StandardCharsets.UTF_8));
        } catch (IOException | RuntimeException e) {
            PlatformLog.warn("beacon scenario " + file + " cannot be read (" + e.getClass().getSimpleName() + ")");
            return null;
        }
        return new ScenarioPlayback(scenario);
    }

    private static Playback loadTrace(Path file, DistanceClassifier.Tuning tuning) {
        if (file == null) return null;
        List<BeaconTrace.Reading> readings;
        try {
            readings = BeaconTrace.read(file);
        } catch (IOException | RuntimeException e) {
            PlatformLog.warn("beacon trace " + file + " cannot be read (" + e.getClass().getSimpleName() + ")");
            return null;
        }
        return new TracePlayback(readings, new DistanceClassifier(tuning), new BeaconReport.Maker());
    }

    private static void replay(Playback playback, ReplayClock replayClock, Consumer<BeaconReport> report,
            CountDownLatch stop) {
        if (playback.size() == 0) return;
        double opened = replayClock.now();
        double roundStart = 0;
        try {
            do {
                for (int i = 0; i < playback.size(); i++) {
                    if (!replayClock.awaitTime(opened + roundStart + playback.timeOf(i), stop)) return;
                    // No lock of ours is held here: the native side may take its own.
                    Callbacks.invoke("bcReturn", report, playback.reportOf(i));
                }
                roundStart += playback.period();
            } while (playback.loop());
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
