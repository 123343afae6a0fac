package com.vek.qortravel.testing;

import java.util.ArrayList;
import java.util.List;

/**
 * Records every call of a test double as "name(arg|arg|...)", with characters outside ASCII written as
 * backslash-u escapes, so the native tests can read the record without trusting the converters they test.
 */
public final class Recorder {
    private static final List<String> CALLS = new ArrayList<>();
    private static Thread lastThread;

    private Recorder() {}

    public static void loadLibrary(String path) {
        System.load(path);
    }

    public static synchronized String take() {
        String all = String.join("\n", CALLS);
        CALLS.clear();
        return all;
    }

    /** Whether the thread of the latest call still runs (a native thread attached and not detached does). */
    public static synchronized boolean lastThreadAlive() {
        return lastThread != null && lastThread.isAlive();
    }

    /** Records the call, then throws when the test configured this method to throw. */
    public static void call(String name, Object... args) {
        StringBuilder record = new StringBuilder(name).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) record.append('|');
            escape(record, String.valueOf(args[i]));
        }
        record.append(')');
        synchronized (Recorder.class) {
            CALLS.add(record.toString());
            lastThread = Thread.currentThread();
        }
        if (name.equals(Config.get("throw"))) throw new IllegalStateException(name + " was told to throw");
    }

    public static String text(String fallback, String name, Object... args) {
        call(name, args);
        return Config.has(name) ? Config.get(name) : fallback;
    }

    public static boolean bool(boolean fallback, String name, Object... args) {
        call(name, args);
        return Config.has(name) ? Boolean.parseBoolean(Config.get(name)) : fallback;
    }

    public static int integer(int fallback, String name, Object... args) {
        call(name, args);
        return Config.has(name) ? Integer.parseInt(Config.get(name)) : fallback;
    }

    private static void escape(StringBuilder out, String text) {
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c >= 0x20 && c < 0x7f) out.append(c);
            else out.append(String.format("\\u%04x", (int) c));
        }
    }
}
