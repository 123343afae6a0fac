package com.vek.qortravel.testing;

import java.util.HashMap;
import java.util.Map;

/** What the test doubles return, set by the native tests. A key that is set with a null value makes a double return null. */
public final class Config {
    private static final Map<String, String> VALUES = new HashMap<>();

    private Config() {}

    public static synchronized void set(String key, String value) {
        VALUES.put(key, value);
    }

    public static synchronized void reset() {
        VALUES.clear();
    }

    static synchronized boolean has(String key) {
        return VALUES.containsKey(key);
    }

    static synchronized String get(String key) {
        return VALUES.get(key);
    }
}
