package com.vek.qortravel.desktop;

import com.google.gson.Gson;
import com.google.gson.GsonBuilder;
import com.google.gson.JsonArray;
import com.google.gson.JsonElement;
import com.google.gson.JsonObject;
import com.google.gson.JsonParser;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayDeque;
import java.util.function.Consumer;

/**
 * What a scripted walk through the application moves on the platform side:
 * the beacon replay's clock (stepped with the application's own), the
 * scenario the scanner replays from its next opening, the reports it handed
 * to the native side (kept for the walk to look at) and the device's network.
 * Every method is static and thread-safe; the native side calls them from its
 * main thread, the scanner records from its own.
 */
public final class FlowControl {
    /** Reports kept between two looks; the oldest go first, so a walk that never looks costs nothing more. */
    public static final int MAX_DELIVERIES = 4096;

    private static final Gson GSON = new GsonBuilder().disableHtmlEscaping().create();
    private static final Object LOCK = new Object();
    private static final ArrayDeque<JsonObject> DELIVERIES = new ArrayDeque<>();
    private static volatile SteppedReplayClock steppedClock;
    private static volatile Path scenario;
    private static volatile boolean deviceOffline;

    private FlowControl() {}

    /** Replays opened from now on run on a clock that moves only with {@link #advanceBeaconClock}. */
    public static void useSteppedBeaconClock(double now) {
        SteppedReplayClock clock = new SteppedReplayClock(now);
        steppedClock = clock;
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

    /** The report consumer the scanner hands each report to: it keeps the report, then passes it on. */
    public static Consumer<String> recording(Consumer<String> report) {
        return text -> {
            record(text);
            report.accept(text);
        };
    }

    static void record(String text) {
        JsonObject delivery = new JsonObject();
        SteppedReplayClock clock = steppedClock;
        delivery.addProperty("t", clock != null ? clock.now() : System.currentTimeMillis() / 1000.0);
        try {
            JsonElement parsed = JsonParser.parseString(text);
            if (parsed.isJsonObject()) {
                JsonObject report = parsed.getAsJsonObject();
                delivery.add("uuid", report.get("uuid"));
                delivery.add("dist", report.get("dist"));
            }
        } catch (RuntimeException e) {
            // A report that is not JSON is still a delivery; it names no beacon.
        }
        synchronized (LOCK) {
            if (DELIVERIES.size() == MAX_DELIVERIES) DELIVERIES.removeFirst();
            DELIVERIES.addLast(delivery);
        }
    }

    /** Whether reports wait to be taken: a walk asks this every frame, and takes them only then. */
    public static boolean beaconDeliveriesWaiting() {
        synchronized (LOCK) {
            return !DELIVERIES.isEmpty();
        }
    }

    /** Every report kept since the last call, oldest first: a JSON array of {"t","uuid","dist"}. */
    public static String takeBeaconDeliveries() {
        JsonArray taken = new JsonArray();
        synchronized (LOCK) {
            for (JsonObject delivery : DELIVERIES) taken.add(delivery);
            DELIVERIES.clear();
        }
        return GSON.toJson(taken);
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
        steppedClock = null;
        BeaconScanner.useClock(null);
        scenario = null;
        deviceOffline = false;
        synchronized (LOCK) {
            DELIVERIES.clear();
        }
    }
}
